// Reading what the writer wrote: for every text the reader tests use and every corpus entry,
// write(read(text)) reads back, is stable after one step, and the writer's report names every
// constraint that the written text no longer carries.

#include "QueryDescription.h"
#include "ReaderCases.h"

#include "smarts/ConstraintGroups.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts()
{
    std::vector<std::string> all;
    for (const std::vector<ReadCase>* table : readerCases::all)
        for (const ReadCase& c : *table)
            all.push_back(c.text);
    std::ifstream corpus(VARNEX_SMARTS_CORPUS);
    EXPECT_TRUE(corpus.good()) << VARNEX_SMARTS_CORPUS;
    for (std::string line; std::getline(corpus, line);)
        if (!line.empty())
            all.push_back(line);
    return all;
}

/// The query's description with what does not change its meaning left out: the order inside
/// AND-groups, the direction and order of edges, and the hydrogen-isotope flag of hydrogen
/// atoms (SMARTS has no way to write a hydrogen without it).
std::string normalized(const SubstructureSearchQuery& query);

std::string normalizedConstraint(const AtomConstraint& constraint)
{
    if (const auto* recursive = dynamic_cast<const RecursiveAtomConstraint*>(&constraint))
        return std::string(recursive->matchMode() == 1 ? "!" : "") + "$(" +
               normalized(*recursive->query()) + ")";
    return description::atomConstraint(constraint);
}

std::string normalized(const SubstructureSearchQuery& query)
{
    std::vector<std::string> atoms;
    for (std::size_t v : corvane::vertexRange(query)) {
        const QueryAtom& atom = *corvane::graphVertex(query, v);
        ConstraintGrouping groups;
        groupAtomConstraints(atom, groups);
        std::string text;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            std::vector<std::string> members;
            for (const AtomConstraintPtr& constraint : groups[g].constraints)
                members.push_back(normalizedConstraint(*constraint));
            std::sort(members.begin(), members.end());
            text += (g == 0 ? "" : description::operatorText(groups[g].leadingOperator)) +
                    description::joined(members, "&");
        }
        if (const std::string map = atom.value(corvane::reactionMapIdKey); !map.empty())
            text += " map=" + map;
        atoms.push_back(text);
    }
    std::vector<std::string> bonds;
    for (const auto& edge : corvane::edgeRange(query)) {
        const std::size_t u = boost::source(edge, query.graph());
        const std::size_t w = boost::target(edge, query.graph());
        bonds.push_back(std::to_string(std::min(u, w)) + "-" + std::to_string(std::max(u, w)) +
                        ":" + description::bond(*corvane::graphEdge(query, edge)));
    }
    std::sort(bonds.begin(), bonds.end());
    std::string text = description::joined(atoms, " ") + " | " + description::joined(bonds, " ");
    for (const SubstructureConstraintPtr& constraint : query.substructureConstraints())
        text += " " + description::stereo(*constraint);
    for (std::size_t at; (at = text.find("elem(1,plain)")) != std::string::npos;)
        text.replace(at, 13, "elem(1)");
    return text;
}

struct Written
{
    std::string text;
    std::vector<int> codes;
};

Written write(const SubstructureSearchQuery& query, std::uint32_t flags = 0)
{
    SmartsWriter writer(flags);
    Written written;
    written.text = writer.querySmarts(query);
    written.codes = writer.droppedConstraints();
    return written;
}

std::string codesText(const std::vector<int>& codes)
{
    std::string text;
    for (int code : codes)
        text += (text.empty() ? "" : ", ") + smartsErrorText(code);
    return text.empty() ? "none" : text;
}

TEST(SmartsReaderRoundTrip, WrittenTextReadsBackAndIsStable)
{
    for (const std::string& text : texts()) {
        SCOPED_TRACE(text);
        const auto first = parseSmartsQuery(text);
        ASSERT_TRUE(first);
        const Written once = write(*first);
        if (once.text.empty()) {
            // Only an atomless query is written as nothing without a report.
            EXPECT_TRUE(corvane::vertexCount(*first) == 0 || !once.codes.empty());
            continue;
        }
        const auto second = parseSmartsQuery(once.text);
        ASSERT_TRUE(second) << "written as " << once.text;
        const Written twice = write(*second);
        EXPECT_EQ(twice.text, once.text);
        EXPECT_EQ(codesText(twice.codes), codesText(once.codes)) << "written as " << once.text;
    }
}

// Written in input order, in standard or stored constraint order, the text reads back as the
// same query unless the report says what was dropped.
TEST(SmartsReaderRoundTrip, ReportNamesEveryConstraintTheTextLoses)
{
    const std::vector<std::uint32_t> flagWords = {
        SmartsWriter::InputOrder, SmartsWriter::InputOrder | SmartsWriter::KeepConstraintOrder};
    for (const std::string& text : texts()) {
        SCOPED_TRACE(text);
        const auto first = parseSmartsQuery(text);
        ASSERT_TRUE(first);
        for (const std::uint32_t flags : flagWords) {
            SCOPED_TRACE(flags);
            const Written once = write(*first, flags);
            if (once.text.empty())
                continue;
            const auto second = parseSmartsQuery(once.text);
            ASSERT_TRUE(second) << "written as " << once.text;
            const bool same = normalized(*second) == normalized(*first);
            EXPECT_TRUE(same || !once.codes.empty())
                << "written as " << once.text << "\n read as  " << normalized(*first)
                << "\n back as  " << normalized(*second);
        }
    }
}

// The dialog's check builds nothing, so it must refuse exactly what the reader refuses: every
// reader text and corpus entry alone, as the only recursive SMARTS of an atom, and negated.
TEST(SmartsAtomExpressionCheck, AgreesWithTheReader)
{
    for (const std::string& text : texts()) {
        for (const std::string& expression :
             {text, "[$(" + text + ")]", "[C;!$(" + text + "),N]", "[$(" + text + "):2]"}) {
            SCOPED_TRACE(expression);
            EXPECT_EQ(isValidSmartsAtomExpression(expression),
                      bool(parseSmartsAtomExpression(expression)));
        }
    }
}

} // namespace
