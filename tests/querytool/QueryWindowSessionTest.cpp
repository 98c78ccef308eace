// A seeded random session of a person's actions on the real query window, with what must hold
// after every action: the criteria shown are the query written, a saved file reads back as the
// query, nothing made, opened or saved changes or goes unless the action was the one that
// changes it and its question was answered Yes, and the window stays open unless it was
// accepted or closed on purpose.
//
// CI runs a short session with a fixed seed. A longer one by hand:
//   VARNEX_SESSION_SEED=7 VARNEX_SESSION_ACTIONS=2000
//       querytool_tests --gtest_filter='QueryWindowSession.*'
// A failure prints the seed and the actions up to it. With VARNEX_SESSION_KEEP_GOING=1 the
// session goes on after a failure and reports the first action that broke each rule.

#include "QueryToolSession.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "querybuilder/QueryDisplayItems.h"
#include "querydocs/QueryXml.h"
#include "sketcher/ChemistrySketcherWidget.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGraphicsLayoutItem>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

using namespace querytooltest;
using CorvaneQuery::QueryItem;

namespace {

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

/// Whether a criterion could run, judged here from the stored texts alone.
bool runnable(const QueryItem& item)
{
    using namespace CorvaneQuery;
    const QueryOperator op = item.queryOperator();
    const QVariantList values = item.values();
    const auto text = [&values](int i) {
        return values.value(i).toString().trimmed();
    };
    if (item.fieldType() == COMPOSITE) {
        for (const QueryItem& alternative : item.subItems())
            if (!runnable(alternative))
                return false;
        return true;
    }
    if (op == EXISTS || op == NOT_EXISTS)
        return true;
    switch (item.fieldType()) {
    case TEXT:
        if (op == IN || op == NOTIN)
            return std::any_of(values.begin(), values.end(),
                               [](const QVariant& v) { return !v.toString().trimmed().isEmpty(); });
        return !text(0).isEmpty();
    case NUMBER: {
        bool low = false;
        bool high = true;
        const double a = QLocale::c().toDouble(text(0), &low);
        double b = a;
        if (op == BETWEEN)
            b = QLocale::c().toDouble(text(1), &high);
        return low && high && a <= b;
    }
    case DATE: {
        const QDate a = QDate::fromString(text(0), "yyyy-MM-dd");
        const QDate b = op == BETWEEN ? QDate::fromString(text(1), "yyyy-MM-dd") : a;
        return a.isValid() && b.isValid() && a <= b;
    }
    case STRUCTURE:
    case PREDEFINED:
        return !text(0).isEmpty();
    default:
        return true;
    }
}

/// The criteria as query XML keeps them: value choices come from the source, not the file.
QList<QueryItem> withoutChoices(QList<QueryItem> criteria)
{
    for (QueryItem& item : criteria) {
        item.setChoices({});
        item.setSubItems(withoutChoices(item.subItems()));
    }
    return criteria;
}

bool holdsTab(const QList<QueryItem>& criteria)
{
    for (const QueryItem& item : criteria) {
        for (const QVariant& value : item.values())
            if (value.toString().contains(QLatin1Char('\t')))
                return true;
        if (holdsTab(item.subItems()))
            return true;
    }
    return false;
}

/// What one action may change.
struct Allowed
{
    enum Criteria
    {
        None,        ///< nothing
        Edited,      ///< only the criterion being edited (its index in `index`)
        Inserted,    ///< one criterion inserted at `index`
        Alternative, ///< the criterion at `index` gained an alternative
        Removed,     ///< the criterion at `index` removed
        Reverted,    ///< back to the criteria as the editor opened
        Any          ///< replaced as a whole (a query opened)
    } criteria = None;
    int index = -1;
    bool notes = false;
    /// The property dropped: the new criterion's or alternative's field.
    QString dropped{};
    /// A file the action may write; changing an existing one needs a Yes to a question naming it.
    QString writes{};
    /// A file the action may remove after a Yes.
    QString removes{};
    /// The window may close: accepted, or closed after a Yes or with nothing to keep.
    bool mayClose = false;
};

class QueryWindowSession : public SavedQuerySession
{
protected:
    void SetUp() override
    {
        SavedQuerySession::SetUp();
        write("team/clogp.xml", queryXml("Registry", {cLogP}, "lower"));
        write("team/CLOGP.xml",
              queryXml("Registry",
                       {criterion("TPSA", CorvaneQuery::NUMBER, CorvaneQuery::LT, {"90"})},
                       "upper"));
        write("team/ids.xml", queryXml("Registry",
                                       {criterion("Compound ID", CorvaneQuery::TEXT,
                                                  CorvaneQuery::IN, {"VX-1", "VX-2"})},
                                       "a list of names"));
        write("elsewhere.xml", queryXml("Registry", {cLogP}, "imported"));
        tool.setQueryDirectories({path("team")});
        tool.setQuestionHandler([this](QWidget*, const QString& title, const QString& text) {
            const bool yes = random.bounded(2) == 1;
            asked.append({title, text, yes});
            return yes;
        });
        tool.setOpenFileChooser([this](QWidget*, const QString&, const QString&, const QString&) {
            return path("elsewhere.xml");
        });
        QObject::connect(&tool, &QueryTool::previewQuerySignal, &tool, [this](const QString& xml) {
            ++runs;
            if (!std::all_of(shownBefore.begin(), shownBefore.end(), runnable))
                violation("the query went to the script with an incomplete criterion");
            // Now and then the engine refuses the query and the script says why.
            if (random.bounded(3) == 0) {
                failedPreview = xml;
                tool.setPreviewData({"Preview failed", failureReason}, {}, 0);
                return;
            }
            failedPreview.clear();
            tool.setPreviewData({"ID,SMILES", "1,c1ccccc1"}, {"SMILES"});
        });
        QObject::connect(&tool, &QueryTool::previewDialogOpened, &tool, [this] {
            QDialog* preview = tool.previewDialog();
            const bool run = random.bounded(4) == 0;
            QTimer::singleShot(0, preview, [preview, run] {
                QTest::mouseClick(
                    preview->findChild<QPushButton*>(run ? "runButton" : "backButton"),
                    Qt::LeftButton);
                // A Run that is not offered leaves the rows shown: Back then.
                if (preview->isVisible())
                    QTest::mouseClick(preview->findChild<QPushButton*>("backButton"),
                                      Qt::LeftButton);
            });
        });
    }

    struct Asked
    {
        QString title;
        QString text;
        bool yes;
    };

    struct Snapshot
    {
        QList<QueryItem> criteria;
        QString notes;
        QString xml;
        std::map<QString, QByteArray> files;
        bool visible = false;
        bool editing = false;
    };

    std::map<QString, QByteArray> fileHashes()
    {
        std::map<QString, QByteArray> hashes;
        for (const QString& name : QDir(path("team")).entryList(QDir::Files))
            hashes[name] = QCryptographicHash::hash(read("team/" + name), QCryptographicHash::Sha1);
        return hashes;
    }

    Snapshot snapshot()
    {
        Snapshot taken;
        taken.criteria = tool.queryDisplay()->criteria();
        taken.notes = child<QPlainTextEdit>(&tool, "notesEdit")->toPlainText();
        taken.xml = tool.currentQuery();
        taken.files = fileHashes();
        taken.visible = tool.isVisible();
        taken.editing = criteriatest::openEditor(scene()) != nullptr;
        return taken;
    }

    /// The criteria before and after the last action, as the failure shows them.
    std::string criteriaChange() const
    {
        const auto lines = [](const QList<QueryItem>& criteria) {
            std::string text;
            const QStringList shown = criteriatest::summary(criteria);
            for (int i = 0; i < shown.size(); ++i) {
                text += "\n    " + shown[i].toStdString() + " (choices";
                for (const QueryItem& part : criteria[i].subItems().isEmpty()
                                                 ? QList<QueryItem>{criteria[i]}
                                                 : criteria[i].subItems())
                    text += " " + std::to_string(part.choices().size());
                text += ")";
            }
            return text.empty() ? std::string("\n    (none)") : text;
        };
        return "\n  criteria before:" + lines(criteriaBefore) + "\n  after:" + lines(criteriaAfter);
    }

    void violation(const std::string& what)
    {
        if (failed)
            return;
        if (keepGoing) {
            if (broken.insert(what).second)
                ADD_FAILURE() << what << " (seed " << seed << ", action " << log.size() << ": "
                              << log.value(log.size() - 1).toStdString() << ")" << criteriaChange();
            return;
        }
        failed = true;
        std::string steps;
        for (const QString& step : log)
            steps += "\n  " + step.toStdString();
        ADD_FAILURE() << what << "\nseed " << seed << ", after " << log.size()
                      << " actions:" << steps << criteriaChange();
    }

    bool answeredYes(const QString& fileName) const
    {
        return std::any_of(asked.begin(), asked.end(), [&](const Asked& question) {
            return question.yes && question.text.contains(fileName);
        });
    }

    void check(const Snapshot& before, const Allowed& allowed)
    {
        const Snapshot after = snapshot();
        criteriaAfter = after.criteria;
        // The criteria shown are the query written.
        CorvaneQuery::QueryXmlStatus status;
        CorvaneQuery::Query written;
        CorvaneQuery::readQueryXml(status, after.xml, written);
        if (status.hasError() ||
            withoutChoices(written.criteria()) != withoutChoices(after.criteria))
            violation("the query written differs from the criteria shown");
        for (QueryDisplay::QueryGraphicsItem* row : criteriatest::rows(scene()))
            if (row->criterion() && (row->index() >= after.criteria.size() ||
                                     *row->criterion() != after.criteria[row->index()]))
                violation("a row shows another criterion than the list holds");
        if (holdsTab(after.criteria))
            violation("a value holds a tab character nobody typed");

        // The window.
        if (before.visible && !after.visible && !allowed.mayClose)
            violation("the window closed");

        // Files.
        for (const auto& [name, hash] : before.files) {
            const auto now = after.files.find(name);
            if (now == after.files.end()) {
                if (name != allowed.removes || !answeredYes(QFileInfo(name).completeBaseName()))
                    violation(("saved file " + name + " is gone").toStdString());
            } else if (now->second != hash && (name != allowed.writes || !answeredYes(name))) {
                violation(("saved file " + name + " changed").toStdString());
            }
        }
        for (const auto& [name, hash] : after.files)
            if (!before.files.count(name) && name != allowed.writes)
                violation(("file " + name + " appeared").toStdString());
        if (!allowed.writes.isEmpty() && after.files.count(allowed.writes) &&
            (!before.files.count(allowed.writes) ||
             before.files.at(allowed.writes) != after.files.at(allowed.writes))) {
            if (read("team/" + allowed.writes) != after.xml.toUtf8())
                violation("the saved file does not read back as the query");
        }

        // Notes and criteria.
        if (!allowed.notes && after.notes != before.notes && allowed.criteria != Allowed::Any)
            violation("the notes changed");
        const QList<QueryItem>& was = before.criteria;
        const QList<QueryItem>& now = after.criteria;
        const auto sameExcept = [&](int index) {
            if (was.size() != now.size())
                return false;
            for (int i = 0; i < was.size(); ++i)
                if (i != index && was[i] != now[i])
                    return false;
            return true;
        };
        switch (allowed.criteria) {
        case Allowed::None:
            if (now != was)
                violation("a criterion changed");
            break;
        case Allowed::Edited:
        case Allowed::Alternative:
            if (!sameExcept(allowed.index))
                violation("a criterion other than the one acted on changed");
            else if (allowed.criteria == Allowed::Alternative &&
                     (now[allowed.index].subItems().isEmpty() ||
                      now[allowed.index].subItems().last().field() != allowed.dropped))
                violation("a drop onto a row did not add its property as an alternative");
            break;
        case Allowed::Inserted: {
            const bool inRange = allowed.index >= 0 && allowed.index < now.size();
            QList<QueryItem> others = now;
            if (now.size() == was.size() + 1 && inRange)
                others.removeAt(allowed.index);
            if (others != was || !inRange || now[allowed.index].field() != allowed.dropped)
                violation("a drop did not insert its property at the marker alone");
            break;
        }
        case Allowed::Removed: {
            QList<QueryItem> expected = was;
            expected.removeAt(allowed.index);
            if (now != expected)
                violation("deleting a row changed another criterion");
            break;
        }
        case Allowed::Reverted:
            if (now != opened)
                violation("giving an edit up did not bring the criterion back as it was opened");
            break;
        case Allowed::Any:
            break;
        }
        // A structure drawn stays drawn while its editor changes how it is matched.
        if (allowed.criteria == Allowed::Edited && allowed.index >= 0 &&
            allowed.index < now.size() && keepsStructure &&
            now[allowed.index].fieldType() == CorvaneQuery::STRUCTURE &&
            !firstValue(was[allowed.index]).isEmpty() && firstValue(now[allowed.index]).isEmpty())
            violation("the drawn structure is gone");

        // The form closed with nothing to lose, or after a Yes.
        if (before.visible && !after.visible && closedByUser) {
            const bool nothingToKeep =
                (was.isEmpty() && before.notes.isEmpty()) || (kept && before.xml == *kept);
            const bool agreed =
                std::any_of(asked.begin(), asked.end(), [](const Asked& q) { return q.yes; });
            if (!nothingToKeep && !agreed)
                violation("the window closed on work kept nowhere without a question");
        }
    }

    /// A query run is kept by the run, whatever file it came from: deleting that file later
    /// loses nothing.
    void keepRun()
    {
        kept = tool.currentQuery();
        keptFile.clear();
    }

    // The actions, each telling what it may change.

    QWidget* editor() { return criteriatest::openEditor(scene()); }

    /// The form holds criteria or notes that were neither run nor saved as they stand.
    bool unkept()
    {
        if (tool.queryDisplay()->criteria().isEmpty() &&
            child<QPlainTextEdit>(&tool, "notesEdit")->toPlainText().isEmpty())
            return false;
        return !kept || tool.currentQuery() != *kept;
    }

    bool answeredAnyYes() const
    {
        return std::any_of(asked.begin(), asked.end(), [](const Asked& q) { return q.yes; });
    }

    /// What an action that replaces the query (a saved query opened, Clear) may change: the
    /// whole query, when nothing was kept nowhere or the user agreed to give it up; otherwise
    /// what the action would allow without it. It asks exactly when work would be lost.
    Allowed replacing(bool mayLose, const Allowed& otherwise, const QString& openedFile = {})
    {
        if (!mayLose && !asked.isEmpty())
            violation("a question was asked although nothing would be lost");
        if (mayLose && asked.isEmpty())
            violation("the query was replaced without a question");
        if (mayLose && !answeredAnyYes())
            return otherwise;
        if (!openedFile.isEmpty()) {
            kept = tool.currentQuery();
            keptFile = openedFile;
        }
        return {Allowed::Any};
    }

    /// Gives a widget of the open editor the keyboard focus, as a click into the editor does:
    /// the view takes the window's focus and hands keys to the widget.
    void focusInEditor(QWidget* widget)
    {
        view()->setFocus(Qt::MouseFocusReason);
        widget->setFocus(Qt::MouseFocusReason);
    }

    /// Clicks into the field and gives it the focus; false when the click reached something
    /// else, such as a row that the editor's last change of size brought under the pointer.
    bool clickAndFocus(QWidget* field)
    {
        QWidget* open = editor();
        const QPointer<QWidget> clicked(field);
        clickInEditor(field);
        if (!clicked || editor() != open)
            return false;
        focusInEditor(field);
        return true;
    }

    /// A point of the empty space that the layout keeps below the last entry, scrolled to;
    /// none when it cannot be brought into sight.
    std::optional<QPoint> pointBelowTheRows()
    {
        qreal bottom = 0;
        for (QGraphicsLayoutItem* entry : criteriatest::layoutEntries(scene()))
            bottom = std::max(bottom, entry->geometry().bottom());
        const QPointF below(view()->viewport()->width() / 2.0, bottom + 40);
        view()->ensureVisible(QRectF(below, QSizeF(1, 1)), 0, 0);
        criteriatest::settle();
        const QPoint point = view()->mapFromScene(below);
        if (!view()->viewport()->rect().contains(point))
            return std::nullopt;
        return point;
    }

    /// A top-level row whose text is in sight, scrolled to; null when there is none.
    QueryDisplay::QueryGraphicsItem* visibleRow()
    {
        const QList<QueryDisplay::QueryGraphicsItem*> rows = criteriatest::rows(scene());
        if (rows.isEmpty())
            return nullptr;
        QueryDisplay::QueryGraphicsItem* row = pick(rows);
        view()->ensureVisible(row, 0, 0);
        criteriatest::settle();
        const QRect shown = view()->viewport()->rect();
        return shown.contains(criteriatest::rowPoint(view(), row)) &&
                       shown.contains(criteriatest::deleteButtonPoint(view(), row))
                   ? row
                   : nullptr;
    }
    int editedIndex() { return scene()->editIndex(); }

    /// A row a drop makes an alternative of, in sight, scrolled to, with the index of the
    /// criterion that gains it: a top-level row, or a row inside an OR block, whose drop goes to
    /// the block (an open editor in the block takes no drop); null when there is none.
    std::pair<QueryDisplay::QueryGraphicsItem*, int> visibleDropTarget()
    {
        QList<std::pair<QueryDisplay::QueryGraphicsItem*, int>> targets;
        for (QueryDisplay::QueryGraphicsItem* row : criteriatest::rows(scene()))
            targets.append({row, row->index()});
        for (QueryDisplay::CompositeQueryWidget* block : criteriatest::blocks(scene()))
            for (QGraphicsItem* child : block->childItems())
                if (auto* row = dynamic_cast<QueryDisplay::QueryGraphicsItem*>(child))
                    targets.append({row, block->index()});
        if (targets.isEmpty())
            return {nullptr, -1};
        const auto target = pick(targets);
        view()->ensureVisible(target.first, 0, 0);
        criteriatest::settle();
        if (!view()->viewport()->rect().contains(criteriatest::rowPoint(view(), target.first)))
            return {nullptr, -1};
        return target;
    }

    /// What the drag shows before the drop: the criterion highlighted, or where the marker is.
    struct Feedback
    {
        int highlighted = -1;
        int marker = -1;
    };

    Feedback feedback()
    {
        Feedback shown;
        const QList<QGraphicsLayoutItem*> entries = criteriatest::layoutEntries(scene());
        for (int i = 0; i < entries.size(); ++i) {
            if (auto* row = dynamic_cast<QueryDisplay::QueryGraphicsItem*>(entries[i]);
                row && row->isDropHighlighted())
                shown.highlighted = row->index();
            else if (auto* block = dynamic_cast<QueryDisplay::CompositeQueryWidget*>(entries[i]);
                     block && block->isDropHighlighted())
                shown.highlighted = block->index();
            else if (dynamic_cast<QueryDisplay::DropZoneGraphicsItem*>(entries[i]))
                shown.marker = i;
        }
        return shown;
    }

    /// Drags the property in from the property tree at the left and over to the point, which
    /// follows the row aimed at as the marker moves rows, as a person's pointer does; then
    /// drops. The drop goes where the drag showed it: the marker at markerAt, or the row
    /// of criterion rowAt highlighted.
    Allowed drag(const QString& name, const std::function<QPoint()>& aim, int markerAt,
                 int rowAt = -1)
    {
        auto* tree = tool.findChild<CorvaneQuery::PropertySearchWidget*>();
        const std::unique_ptr<QMimeData> data = criteriatest::dragData(tree, name);
        QWidget* viewport = view()->viewport();
        QPoint point = aim();
        const auto moveTo = [&](QPoint to) {
            QDragMoveEvent move(to, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            criteriatest::settle();
        };
        QDragEnterEvent enter(QPoint(1, point.y()), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        criteriatest::settle();
        moveTo(point);
        for (int follow = 0; follow < 3 && aim() != point; ++follow)
            moveTo(point = aim());
        Feedback shown = feedback();
        // A view that has never shown a row has no layout for the marker: the drop goes first.
        if (!scene()->container()->layout() && shown.highlighted < 0 && shown.marker < 0)
            shown.marker = 0;
        if (shown.highlighted != rowAt || shown.marker != markerAt)
            violation("the drag shows another place for the drop than the one under the pointer");
        QDropEvent drop(QPointF(point), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        criteriatest::settle();
        if (!drop.isAccepted())
            violation("a property drop was refused");
        Allowed allowed;
        allowed.dropped = name;
        if (shown.highlighted >= 0)
            allowed.criteria = Allowed::Alternative, allowed.index = shown.highlighted;
        else
            allowed.criteria = Allowed::Inserted, allowed.index = shown.marker;
        return allowed;
    }

    template <typename T> T pick(const QList<T>& from)
    {
        return from.at(random.bounded(int(from.size())));
    }

    QList<QWidget*> visibleFields(QWidget* in)
    {
        QList<QWidget*> found;
        for (QLineEdit* edit : in->findChildren<QLineEdit*>())
            if (edit->isVisible() && !edit->isReadOnly() && edit->objectName() != "propertyEdit" &&
                !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                found.append(edit);
        for (QPlainTextEdit* edit : in->findChildren<QPlainTextEdit*>())
            if (edit->isVisible())
                found.append(edit);
        return found;
    }

    Allowed act()
    {
        const QStringList properties{"cLogP",     "Compound ID", "Project", "Registration Date",
                                     "Structure", "hERG Flag",   "TPSA"};
        QWidget* open = editor();
        const int choice = random.bounded(open ? 19 : 14);
        keepsStructure = false;
        closedByUser = false;
        Allowed allowed;
        if (open)
            allowed = {Allowed::Edited, editedIndex()};

        // An editor open, the actions of the window apply as well.
        switch (open && choice < 16 ? choice : 100 + random.bounded(14)) {
        // Without an editor open, and also with one.
        case 100: {
            const std::optional<QPoint> point = pointBelowTheRows();
            if (!point)
                return allowed;
            const QString name = pick(properties);
            log.append("drop " + name + " below the rows");
            // Every criterion has one entry in the layout: a row, a block or its editor.
            const int end = int(criteriatest::layoutEntries(scene()).size());
            return drag(
                name, [point] { return *point; }, end);
        }
        case 101: {
            const auto [target, index] = visibleDropTarget();
            if (!target)
                return allowed;
            const QString name = pick(properties);
            log.append(QStringLiteral("drop %1 onto row %2").arg(name).arg(index));
            return drag(
                name, [this, row = target] { return criteriatest::rowPoint(view(), row); }, -1,
                index);
        }
        case 102:
        case 103: {
            QueryDisplay::QueryGraphicsItem* target = visibleRow();
            if (!target)
                return allowed;
            log.append(QStringLiteral("open row %1").arg(target->index()));
            criteriatest::click(view(), criteriatest::rowPoint(view(), target));
            return {};
        }
        case 104: {
            QueryDisplay::QueryGraphicsItem* target = visibleRow();
            if (!target)
                return allowed;
            const int index = target->index();
            log.append(QStringLiteral("delete row %1").arg(index));
            criteriatest::click(view(), criteriatest::deleteButtonPoint(view(), target));
            return {Allowed::Removed, index};
        }
        case 105: {
            const QString name = pick(QStringList{"a", "A", "clogp", "CLOGP", "Clogp", "logP 3.5",
                                                  "v1.2.xml", "new query", "a.XML"});
            log.append("save as \"" + name + "\"");
            QString file = name;
            if (file.endsWith(".xml", Qt::CaseInsensitive))
                file.chop(4);
            file += ".xml";
            const bool existed = QFile::exists(path("team/" + file));
            const qsizetype askedBefore = asked.size();
            saveAs(name);
            if (existed && asked.size() == askedBefore &&
                read("team/" + file) != tool.currentQuery().toUtf8())
                violation("saving over " + file.toStdString() + " did not ask");
            if (!existed && !QFile::exists(path("team/" + file)))
                violation("\"" + name.toStdString() + "\" was not saved: " +
                          messages.value(messages.size() - 1).text.toStdString());
            if (QFile::exists(path("team/" + file)) &&
                read("team/" + file) == tool.currentQuery().toUtf8()) {
                kept = tool.currentQuery();
                keptFile = file;
            }
            allowed.writes = file;
            return allowed;
        }
        case 106: {
            QTreeWidget* tree = child<QTreeWidget>(tool.savedQueryWidget(), "queryTree");
            QTreeWidgetItem* folder = tree->topLevelItem(0);
            QList<QTreeWidgetItem*> entries;
            for (int i = 0; folder && i < folder->childCount(); ++i)
                if (!folder->child(i)->data(0, Qt::UserRole).toString().isEmpty())
                    entries.append(folder->child(i));
            if (entries.isEmpty())
                return allowed;
            QTreeWidgetItem* entry = pick(entries);
            log.append("open saved " + entry->text(0));
            const bool mayLose = unkept();
            const QString file = QFileInfo(entry->data(0, Qt::UserRole).toString()).fileName();
            tree->scrollToItem(entry);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualItemRect(entry).center());
            criteriatest::settle();
            return replacing(mayLose, allowed, file);
        }
        case 107: {
            QPushButton* remove = button("deleteButton");
            log.append(remove->isEnabled() ? "press Delete" : "press Delete (disabled)");
            const QString selected =
                QFileInfo(tool.savedQueryWidget()->selectedQueryPath()).fileName();
            const qsizetype askedBefore = asked.size();
            QTest::mouseClick(remove, Qt::LeftButton);
            if (asked.size() > askedBefore && asked.last().yes && selected == keptFile)
                kept.reset();
            allowed.removes = selected;
            return allowed;
        }
        case 108: {
            log.append("press Preview");
            shownBefore = tool.queryDisplay()->criteria();
            QTest::mouseClick(button("previewButton"), Qt::LeftButton);
            allowed.mayClose = true;
            if (!tool.isVisible()) {
                if (!failedPreview.isEmpty())
                    violation("Run was offered after a failed preview");
                keepRun();
            }
            return allowed;
        }
        case 109: {
            const int where = random.bounded(3);
            log.append(QStringList{"Escape in the notes", "Escape on the view",
                                   "Escape in the tree"}[where]);
            if (where == 0)
                child<QPlainTextEdit>(&tool, "notesEdit")->setFocus();
            else if (where == 1)
                view()->setFocus();
            else
                child<QTreeWidget>(tool.savedQueryWidget(), "queryTree")->setFocus();
            closedByUser = true;
            asked.clear();
            pressInWindow(Qt::Key_Escape);
            allowed.mayClose = true;
            if (open && tool.isVisible() && !editor())
                allowed.criteria = Allowed::Reverted;
            return allowed;
        }
        case 110: {
            const int what = random.bounded(3);
            if (what == 0) {
                log.append("type notes");
                auto* notes = child<QPlainTextEdit>(&tool, "notesEdit");
                QTest::mouseClick(notes->viewport(), Qt::LeftButton);
                QTest::keyClicks(notes, pick(QStringList{"lipophilic", " amides", "x"}));
                allowed.notes = true;
            } else if (what == 1) {
                log.append("Return on the view");
                view()->setFocus();
                pressInWindow(Qt::Key_Return);
            } else {
                log.append("press OK");
                shownBefore = tool.queryDisplay()->criteria();
                const bool previewFailed =
                    !failedPreview.isEmpty() && tool.currentQuery() == failedPreview;
                QTest::mouseClick(okButton(), Qt::LeftButton);
                if (!tool.isVisible()) {
                    ++runs;
                    if (!std::all_of(shownBefore.begin(), shownBefore.end(), runnable))
                        violation("OK accepted an incomplete criterion");
                    if (previewFailed &&
                        std::none_of(asked.begin(), asked.end(), [this](const Asked& q) {
                            return q.yes && q.text.contains(failureReason);
                        }))
                        violation("a query whose preview failed ran without its reason");
                    keepRun();
                }
                allowed.mayClose = true;
            }
            return allowed;
        }
        case 111: {
            // Return or Enter where the keyboard is: it filters, opens, ends an edit or types a
            // line, and never accepts the window.
            const Qt::Key key = random.bounded(2) ? Qt::Key_Return : Qt::Key_Enter;
            const QString keyName = key == Qt::Key_Return ? "Return" : "Enter";
            auto* search = tool.findChild<CorvaneQuery::PropertySearchWidget*>();
            auto* saved = child<QTreeWidget>(tool.savedQueryWidget(), "queryTree");
            switch (random.bounded(5)) {
            case 0: {
                const QString text = pick(QStringList{"CLOG", "id", "", "zzz"});
                log.append(keyName + " in the search box after \"" + text + "\"");
                QTest::mouseClick(search->searchEdit(), Qt::LeftButton);
                QTest::keyClicks(search->searchEdit(), text);
                pressInWindow(key);
                search->searchEdit()->clear();
                return allowed;
            }
            case 1:
                log.append(keyName + " in the property tree");
                search->propertyTree()->setFocus();
                pressInWindow(key);
                return allowed;
            case 2: {
                QList<QTreeWidgetItem*> items;
                for (QTreeWidgetItemIterator it(saved); *it; ++it)
                    items.append(*it);
                if (items.isEmpty())
                    return allowed;
                QTreeWidgetItem* item = pick(items);
                const QString file = QFileInfo(item->data(0, Qt::UserRole).toString()).fileName();
                log.append(keyName + " on the saved-query row " + item->text(0));
                saved->setFocus();
                saved->setCurrentItem(item);
                const bool mayLose = unkept();
                asked.clear();
                pressInWindow(key);
                if (file.isEmpty()) {
                    if (!asked.isEmpty())
                        violation("Return on a row without a query asked a question");
                    return allowed;
                }
                return replacing(mayLose, allowed, file);
            }
            case 3:
                log.append(keyName + " in the notes");
                child<QPlainTextEdit>(&tool, "notesEdit")->setFocus();
                pressInWindow(key);
                allowed.notes = true;
                return allowed;
            default:
                log.append(keyName + " on the criteria view");
                view()->setFocus();
                pressInWindow(key);
                return allowed;
            }
        }
        case 112: {
            const bool titleBar = random.bounded(2) == 0;
            log.append(titleBar ? "close the window from its title bar" : "close()");
            closedByUser = true;
            asked.clear();
            if (titleBar) {
                QCloseEvent close; // what the window manager sends for Alt+F4 and the button
                QApplication::sendEvent(tool.windowHandle(), &close);
            } else {
                tool.close();
            }
            allowed.mayClose = true;
            return allowed;
        }
        case 113: {
            log.append("press Clear");
            const bool mayLose = unkept();
            QTest::mouseClick(button("clearButton"), Qt::LeftButton);
            return replacing(mayLose, allowed);
        }
        // With an editor open.
        case 0:
        case 1: {
            const QList<QWidget*> fields = visibleFields(open);
            if (fields.isEmpty())
                return allowed;
            QWidget* field = pick(fields);
            const QString text =
                pick(QStringList{"3.5", "", "aspirin", "7", "-1", "2021-02-03", "x y"});
            log.append("type \"" + text + "\" into " + field->objectName());
            if (!clickAndFocus(field))
                return allowed;
            pressInWindow(Qt::Key_A, Qt::ControlModifier);
            pressInWindow(Qt::Key_Backspace);
            if (!text.isEmpty())
                QTest::keyClicks(QApplication::focusWidget(), text);
            criteriatest::settle();
            return allowed;
        }
        case 2:
        case 3: {
            QList<QComboBox*> boxes;
            for (QComboBox* box : open->findChildren<QComboBox*>())
                if (box->isVisible() && box->count() > 1)
                    boxes.append(box);
            if (boxes.isEmpty())
                return allowed;
            const QPointer<QComboBox> box = pick(boxes);
            keepsStructure = box->objectName() == "modeComboBox";
            if (choice == 2) {
                const bool down = random.bounded(2) == 0;
                log.append(QStringLiteral("%1 in %2").arg(down ? "Down" : "Up", box->objectName()));
                focusInEditor(box);
                pressInWindow(down ? Qt::Key_Down : Qt::Key_Up);
                return allowed;
            }
            // Any entry of the open list, reached with the arrow keys and taken with Return.
            const int entry = random.bounded(box->count());
            log.append("choose " + box->itemText(entry) + " in the list of " + box->objectName());
            clickInEditor(box);
            if (!box || !box->view()->isVisible())
                return allowed;
            const int from = box->view()->currentIndex().row();
            for (int step = 0; step < std::abs(entry - from); ++step)
                pressInWindow(entry > from ? Qt::Key_Down : Qt::Key_Up);
            pressInWindow(Qt::Key_Return);
            if (box && box->view()->isVisible()) {
                box->hidePopup();
                violation("Return on an entry did not close the list");
            } else if (box && box->currentIndex() != entry) {
                violation("Return on an entry did not choose it");
            }
            return allowed;
        }
        case 4: {
            QList<QComboBox*> boxes;
            for (QComboBox* box : open->findChildren<QComboBox*>())
                if (box->isVisible() && box->isEnabled())
                    boxes.append(box);
            if (boxes.isEmpty())
                return allowed;
            const QPointer<QComboBox> box = pick(boxes);
            log.append("open the list of " + box->objectName() + " and press Escape");
            clickInEditor(box);
            if (!box || !box->view()->isVisible())
                return allowed;
            pressInWindow(Qt::Key_Escape);
            if (editor() != open) {
                violation("Escape on an open list closed the editor");
                allowed.criteria = Allowed::Reverted;
            } else if (box && box->view()->isVisible()) {
                box->hidePopup();
                violation("Escape did not close the open list");
            }
            return allowed;
        }
        case 5: {
            const QList<QWidget*> fields = visibleFields(open);
            QWidget* field = fields.isEmpty() ? nullptr : pick(fields);
            log.append("Escape in " + (field ? field->objectName() : QStringLiteral("the editor")));
            if (field && !clickAndFocus(field))
                return allowed;
            if (!field)
                focusInEditor(open);
            pressInWindow(Qt::Key_Escape);
            if (!editor())
                allowed.criteria = Allowed::Reverted;
            return allowed;
        }
        case 6:
        case 7: {
            QList<QWidget*> fields;
            for (QWidget* field : visibleFields(open))
                if (qobject_cast<QLineEdit*>(field))
                    fields.append(field);
            if (fields.isEmpty())
                return allowed;
            QWidget* field = pick(fields);
            log.append("Return, Return in " + field->objectName());
            if (!clickAndFocus(field))
                return allowed;
            pressInWindow(Qt::Key_Return);
            pressInWindow(Qt::Key_Return);
            return allowed;
        }
        case 8: {
            const QList<QWidget*> fields = visibleFields(open);
            if (fields.isEmpty())
                return allowed;
            // A list of values first: there a Tab is most easily taken as text.
            const auto list = std::find_if(fields.begin(), fields.end(), [](QWidget* field) {
                return qobject_cast<QPlainTextEdit*>(field) != nullptr;
            });
            QWidget* field = list != fields.end() && random.bounded(2) ? *list : pick(fields);
            log.append("Tab in " + field->objectName());
            if (!clickAndFocus(field))
                return allowed;
            if (qobject_cast<QPlainTextEdit*>(field))
                QTest::keyClicks(QApplication::focusWidget(), "aspirin");
            pressInWindow(Qt::Key_Tab);
            if (field->hasFocus() && qobject_cast<QPlainTextEdit*>(field))
                violation("Tab did not leave a text list");
            return allowed;
        }
        case 9:
        case 10:
        case 11: {
            auto* structure = qobject_cast<QueryDisplay::StructureQueryWidget*>(open);
            if (!structure)
                return allowed;
            ChemicalDiagramWidget* diagram = structure->moleculeSketcher()->isVisible()
                                                 ? structure->moleculeSketcher()->diagramWidget()
                                                 : structure->querySketcher()->diagramWidget();
            if (!diagram->isVisible())
                return allowed;
            QList<GraphicsBond*> bonds;
            for (GraphicsBond* bond : diagram->graphicsMolecule()->bonds())
                if (bond->isVisible() && bond->beginAtom()->isVisible() &&
                    bond->endAtom()->isVisible())
                    bonds.append(bond);
            if (bonds.isEmpty() || random.bounded(3) == 0) {
                const QString smiles = pick(QStringList{"CCO", "c1ccccc1", "CC(=O)N", "C1CC1"});
                log.append("paste " + smiles + " into the drawing");
                QGuiApplication::clipboard()->setText(smiles);
                focusInEditor(diagram);
                pressInWindow(Qt::Key_V, Qt::ControlModifier);
            } else {
                GraphicsBond* bond = pick(bonds);
                log.append("click a bond of the drawing");
                const QPointF centre =
                    (bond->beginAtom()->scenePos() + bond->endAtom()->scenePos()) / 2;
                clickInEditor(diagram->viewport(), diagram->mapFromScene(centre));
            }
            return allowed;
        }
        case 14: {
            // Return or Enter in any field, list, button or drawing of the editor.
            QList<QWidget*> focusable;
            // Tool buttons are left out: their menus run a loop of their own.
            for (QWidget* widget : open->findChildren<QWidget*>())
                if (widget->isVisible() && widget->isEnabled() &&
                    (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
                    !qobject_cast<QToolButton*>(widget))
                    focusable.append(widget);
            if (focusable.isEmpty())
                return allowed;
            QWidget* field = pick(focusable);
            const Qt::Key key = random.bounded(2) ? Qt::Key_Return : Qt::Key_Enter;
            log.append(QStringLiteral("%1 in %2 (%3)")
                           .arg(key == Qt::Key_Return ? "Return" : "Enter", field->objectName(),
                                field->metaObject()->className()));
            if (!clickAndFocus(field))
                return allowed;
            pressInWindow(key);
            return allowed;
        }
        case 15: {
            auto* lines = open->findChild<QPlainTextEdit*>("multipleEdit");
            if (!lines || !lines->isVisible())
                return allowed;
            const QString pasted =
                pick(QStringList{"VX-1\tVX-2", "VX-3\nVX-4\tVX-5", "\tVX-6\t\r\n", "VX-7\n"});
            log.append("paste \"" + QString(pasted).replace('\t', "<TAB>").replace('\n', "<LF>") +
                       "\" into the list of values");
            if (!clickAndFocus(lines))
                return allowed;
            QGuiApplication::clipboard()->setText(pasted);
            pressInWindow(Qt::Key_V, Qt::ControlModifier);
            if (lines->toPlainText().contains('\t'))
                violation("a pasted tab stayed in the list of values");
            return allowed;
        }
        case 12:
        case 13: {
            // Where nothing is, scrolled to: a press on a tall editor would stay in it.
            const std::optional<QPoint> point = pointBelowTheRows();
            if (!point)
                return allowed;
            log.append("click below the rows");
            criteriatest::click(view(), *point);
            return allowed;
        }
        default:
            return allowed;
        }
    }

    void runSession()
    {
        log.clear();
        random.seed(quint32(seed));
        for (int step = 0; step < count && !failed; ++step) {
            if (!tool.isVisible()) {
                log.append("open the window again");
                tool.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
            }
            const Snapshot before = snapshot();
            criteriaBefore = criteriaAfter = before.criteria;
            asked.clear();
            const QPointer<QWidget> editorBefore = editor();
            const Allowed allowed = act();
            criteriatest::settle();
            // However it opened, an editor gives back the criteria as they were then.
            if (editor() && editor() != editorBefore)
                opened = tool.queryDisplay()->criteria();
            // A closed dialog (a question, the save dialog, the preview) gives the window back
            // its keyboard, as the window manager does.
            if (tool.isVisible() && !tool.isActiveWindow()) {
                tool.activateWindow();
                if (!QTest::qWaitForWindowActive(&tool))
                    violation("the window cannot be given the keyboard again");
            }
            check(before, allowed);
        }
    }

    // A short session that reaches saves over other letter cases, deletions, open lists,
    // match types switched under a drawing, empty texts and editors closed unchanged.
    int seed = environmentNumber("VARNEX_SESSION_SEED", 9);
    int count = environmentNumber("VARNEX_SESSION_ACTIONS", 250);
    bool keepGoing = environmentNumber("VARNEX_SESSION_KEEP_GOING", 0) != 0;
    std::set<std::string> broken;
    QRandomGenerator random;
    QStringList log;
    QList<Asked> asked;
    QList<QueryItem> opened;
    QList<QueryItem> shownBefore;
    QList<QueryItem> criteriaBefore;
    QList<QueryItem> criteriaAfter;
    std::optional<QString> kept;
    QString keptFile;
    bool keepsStructure = false;
    /// The last action was one that closes the window only after asking (Escape, close).
    bool closedByUser = false;
    /// The query XML whose last preview failed; empty after one that showed rows.
    QString failedPreview;
    const QString failureReason = "The engine cannot run this query: no such column.";
    bool failed = false;
    int runs = 0;
};

} // namespace

TEST_F(QueryWindowSession, NothingIsLostWithoutAQuestion)
{
    QElapsedTimer clock;
    clock.start();
    runSession();
    const qint64 ms = clock.elapsed();
    std::cout << "session seed " << seed << ": " << log.size() << " actions in " << ms << " ms, "
              << runs << " runs" << std::endl;
}
