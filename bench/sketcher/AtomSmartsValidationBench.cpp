// Validation of the atom constraint dialog's SMARTS text on 100,000-character inputs: the check
// the dialog runs, the atom expression reader that OK runs, RDKit's SmartsToMol on the same text,
// and the dialog itself (a paste of the whole text, and one typed character plus its deletion at
// the end of it).

#include "query/QueryAtom.h"
#include "sketcher/AtomConstraintDialog.h"
#include "smarts/SmartsReader.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <RDGeneral/RDLog.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include "../OffscreenBenchmarkMain.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Budget for each sample: the builders below subtract their fixed prefix and suffix from it, so
// every finished text comes to this length or slightly under it.
constexpr std::size_t textLength = 100000;

// Appends whole copies of the unit while they still fit, so the result may fall short of the
// length but never exceeds it: the 27-character prose sentence fits 3,703 times and gives 99,981
// characters. The unit must not be empty, or the loop would never end.
std::string repeated(const std::string& unit, std::size_t length)
{
    std::string text;
    text.reserve(length + unit.size());
    while (text.size() + unit.size() <= length)
        text += unit;
    return text;
}

struct NamedText
{
    const char* name;
    std::string text;
};

/// Texts a person could type or paste, each about 100,000 characters long.
const std::vector<NamedText>& texts()
{
    // Built once, on the first call. An entry's position is the benchmark argument that selects
    // it, so reordering the list changes what a given argument measures.
    static const std::vector<NamedText> all = [] {
        std::vector<NamedText> list;
        // One atom: a long OR list of element primitives.
        list.push_back({"oneAtomOrList", "[" + repeated("#6,", textLength - 4) + "#7]"});
        // One atom whose recursive SMARTS is a long chain.
        list.push_back({"oneAtomRecursiveChain", "[$(" + repeated("C", textLength - 5) + ")]"});
        // The extra C after the repeats gives the last directional bond an atom to end on.
        list.push_back(
            {"oneAtomRecursiveDirectional", "[$(" + repeated("C/", textLength - 6) + "C)]"});
        // Each unit closes ring 1 before the next one opens it, so the same digit can be reused
        // throughout.
        list.push_back({"oneAtomRecursiveRings", "[$(" + repeated("C1CC1", textLength - 5) + ")]"});
        // Not one atom.
        list.push_back({"chain", repeated("C", textLength)});
        list.push_back({"branches", repeated("C(O)", textLength)});
        list.push_back({"ringBonds", repeated("C1CC1", textLength)});
        // Does not parse.
        list.push_back({"unbalancedBrackets", repeated("[C", textLength)});
        // The text ends on an & with no closing bracket, so the fault shows only at its very end.
        list.push_back({"unclosedBracketAtEnd", "[" + repeated("C&", textLength - 1)});
        // 1,000 openings of three characters, one C and 1,000 closings of two make 5,001 balanced
        // characters; spaces fill the rest.
        list.push_back({"nestedRecursion1000", repeated("[$(", 3000) + "C" + repeated(")]", 2000) +
                                                   repeated(" ", textLength - 5001)});
        list.push_back({"nestedRecursion", repeated("[$(", textLength)});
        list.push_back({"prose", repeated("The quick brown fox jumps. ", textLength)});
        return list;
    }();
    return all;
}

void ourReader(benchmark::State& state)
{
    const NamedText& input = texts().at(std::size_t(state.range(0)));
    state.SetLabel(input.name);
    bool valid = false;
    for (auto _ : state) {
        // The result goes out of scope inside the loop, so releasing it is part of the measured
        // time.
        const QueryAtomPtr atom = parseSmartsAtomExpression(input.text);
        valid = bool(atom);
        benchmark::DoNotOptimize(atom);
    }
    state.counters["valid"] = valid ? 1 : 0;
    state.SetBytesProcessed(std::int64_t(state.iterations() * input.text.size()));
}

void ourCheck(benchmark::State& state)
{
    const NamedText& input = texts().at(std::size_t(state.range(0)));
    state.SetLabel(input.name);
    bool valid = false;
    for (auto _ : state) {
        valid = isValidSmartsAtomExpression(input.text);
        benchmark::DoNotOptimize(valid);
    }
    state.counters["valid"] = valid ? 1 : 0;
    state.SetBytesProcessed(std::int64_t(state.iterations() * input.text.size()));
}

void rdkitReader(benchmark::State& state)
{
    const NamedText& input = texts().at(std::size_t(state.range(0)));
    state.SetLabel(input.name);
    // Silences RDKit's logs while it is in scope, so that writing messages does not distort the
    // timing.
    RDLog::LogStateSetter quiet; // parse errors are expected
    bool oneAtom = false;
    for (auto _ : state) {
        std::unique_ptr<RDKit::RWMol> molecule;
        try {
            // The caller owns the returned molecule. A failed parse gives null or throws; either
            // way the pointer stays null and the text counts as not valid.
            molecule.reset(RDKit::SmartsToMol(input.text));
        } catch (...) {
        }
        // A chain parses but has many atoms, so it counts as 0 here; atoms inside a recursive
        // expression are not counted, so those texts still pass as one.
        oneAtom = molecule && molecule->getNumAtoms() == 1;
        benchmark::DoNotOptimize(molecule);
    }
    state.counters["valid"] = oneAtom ? 1 : 0;
    state.SetBytesProcessed(std::int64_t(state.iterations() * input.text.size()));
}

/// A shown dialog on its SMARTS page.
struct SmartsPage
{
    SmartsPage()
    {
        dialog.show();
        // The lookups go by object name and are used unchecked, so these strings must match the
        // names set in the dialog.
        dialog.findChild<QRadioButton*>(QStringLiteral("smartsRadio_"))->setChecked(true);
        edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("smartsEdit_"));
        edit->setFocus();
        warning = dialog.findChild<QLabel*>(QStringLiteral("smartsWarningLabel_"));
    }
    AtomConstraintDialog dialog{false};
    // Both pointers refer to descendants of the dialog, which owns them.
    QPlainTextEdit* edit = nullptr;
    QLabel* warning = nullptr;
};

void dialogPaste(benchmark::State& state)
{
    const NamedText& input = texts().at(std::size_t(state.range(0)));
    state.SetLabel(input.name);
    const QString text = QString::fromStdString(input.text);
    SmartsPage page;
    for (auto _ : state) {
        page.edit->setPlainText(text);
        QApplication::processEvents();
        state.PauseTiming();
        // Empties the editor untimed, so each paste starts from nothing; draining the events here
        // keeps the clearing's work out of the next measurement.
        page.edit->clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // The loop leaves the editor empty, so the text is set again before the warning is read.
    page.edit->setPlainText(text);
    state.counters["invalid"] = page.warning->text().isEmpty() ? 0 : 1;
}

void dialogKeystroke(benchmark::State& state)
{
    const NamedText& input = texts().at(std::size_t(state.range(0)));
    state.SetLabel(input.name);
    SmartsPage page;
    page.edit->setPlainText(QString::fromStdString(input.text));
    // Setting the text leaves the cursor at the start, and the keystrokes are meant for the end.
    page.edit->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    for (auto _ : state) {
        // The deletion restores the text, so its length stays constant over the iterations; the
        // reported time covers both edits.
        QTest::keyClick(page.edit, Qt::Key_C);
        QTest::keyClick(page.edit, Qt::Key_Backspace);
        QApplication::processEvents();
    }
    state.counters["invalid"] = page.warning->text().isEmpty() ? 0 : 1;
}

void allTexts(benchmark::internal::Benchmark* benchmark)
{
    // Registers one run per sample, so a text added to the list is picked up by all the benchmarks
    // below.
    for (std::size_t i = 0; i < texts().size(); ++i)
        benchmark->Arg(std::int64_t(i));
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(ourCheck)->Name("atomSmarts/isValidSmartsAtomExpression")->Apply(allTexts);
BENCHMARK(ourReader)->Name("atomSmarts/parseSmartsAtomExpression")->Apply(allTexts);
BENCHMARK(rdkitReader)->Name("atomSmarts/RDKit::SmartsToMol")->Apply(allTexts);
BENCHMARK(dialogPaste)->Name("atomSmarts/dialogPaste")->Apply(allTexts);
BENCHMARK(dialogKeystroke)->Name("atomSmarts/dialogKeystrokePair")->Apply(allTexts);

VARNEX_OFFSCREEN_BENCHMARK_MAIN();
