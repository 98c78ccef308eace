/*
 * Tests how PropertySearchModel reads property texts into a tree, filters it, keeps check marks,
 * encodes drags and adjusts a loaded query to the properties it has. A typical test loads a text,
 * changes the filter or the checks, and compares names or the visible rows with a written-out
 * list. Fixture tests each start from a fresh registry model, while the plain tests build small
 * texts of their own. Indexes are looked up again after the filter changes, because the helpers
 * see only the rows that the model shows at that moment.
 */
#include "PropertyDetailsSamples.h"
#include "QueryBuilderTestSupport.h"

#include "querybuilder/PropertySearchModel.h"
#include "querydocs/Query.h"

#include <QDataStream>
#include <QMap>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <memory>

using namespace CorvaneQuery;

namespace {

/// The visible tree as indented lines "name [state]" (state 0, 1 or 2), top down.
QStringList visibleTree(const QAbstractItemModel& model, const QModelIndex& parent = {},
                        int depth = 0)
{
    // Walks the tree depth first, each group before its contents, through the public model
    // interface only. Rows held back by the filter therefore do not appear.
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Two blanks stand for each level and the number is the Qt check state, so a checked
        // property inside a top-level group reads "  cLogP [2]".
        lines.append(QString(depth * 2, QLatin1Char(' ')) + index.data().toString() +
                     QStringLiteral(" [%1]").arg(index.data(Qt::CheckStateRole).toInt()));
        lines += visibleTree(model, index, depth + 1);
    }
    return lines;
}

QModelIndex findIndex(const QAbstractItemModel& model, const QString& name)
{
    // The search starts at the first top-level row, goes down into groups and stops at the first
    // hit. For a name that occurs twice, that is the earlier one in the tree; a row hidden by the
    // filter is not found at all.
    const QModelIndexList found =
        model.match(model.index(0, 0), Qt::DisplayRole, name, 1,
                    Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

struct DragRecord
{
    // The fields have the types and order of one item in Qt's drag format: row, column, then the
    // data by role. The integers must be 32 bits wide to match the stream.
    qint32 row = -1;
    qint32 column = -1;
    QMap<int, QVariant> roles;
};

DragRecord decodeDrag(const QMimeData& mime)
{
    DragRecord record;
    QByteArray bytes = mime.data(PropertySearchModel::dragMimeType);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    // Must read in the order the model writes. The stream has no field names, so another order
    // would give wrong values or a bad status.
    stream >> record.row >> record.column >> record.roles;
    EXPECT_EQ(stream.status(), QDataStream::Ok);
    // Nothing may be left over, which proves that exactly one item was written.
    EXPECT_TRUE(stream.atEnd());
    return record;
}

} // namespace

class PropertySearchModelTest : public ::testing::Test
{
protected:
    void SetUp() override { model.loadPropertyDetailsXml(propertysamples::registry()); }

    PropertySearchModel model;
};

TEST_F(PropertySearchModelTest, ReadsGroupsPropertiesTypesAndChoices)
{
    // Groups are listed along with properties, in document order and each before its contents.
    // "Internal Key" is absent because it is marked hidden.
    EXPECT_EQ(model.propertyNames(),
              (QStringList{"Identifiers", "Compound ID", "Project", "Registration Date",
                           "Physical Chemistry", "Molecular Weight", "cLogP", "TPSA", "Assays",
                           "Kinase Panel", "EGFR IC50", "ABL1 IC50", "hERG Flag", "Structure"}));
    const QModelIndex project = findIndex(model, "Project");
    EXPECT_EQ(project.data(PropertySearchModel::typeRole).toString(), "text");
    // A group has no type at all, which tells it apart from a property.
    EXPECT_FALSE(findIndex(model, "Identifiers").data(PropertySearchModel::typeRole).isValid());
    // The sample writes the separators as character references, which XML keeps as real TABs; the
    // model splits the choices there.
    EXPECT_EQ(model.propertyValueList("Project"), (QStringList{"Oncology", "CNS", "Infection"}));
    EXPECT_TRUE(model.propertyValueList("Nothing").isEmpty());
    EXPECT_EQ(findIndex(model, "EGFR IC50").parent().data().toString(), "Kinase Panel");
    EXPECT_EQ(findIndex(model, "Kinase Panel").parent().data().toString(), "Assays");
    EXPECT_FALSE(findIndex(model, "Structure").parent().isValid());
    EXPECT_EQ(model.columnCount(), 1);
}

TEST(PropertySearchModelReading, AttributesAndTextAsWritten)
{
    struct Case
    {
        const char* xml;
        QStringList names;
        QStringList choices; // of the first property
    };
    // An empty piece between two separators is kept as a choice, but an empty attribute gives no
    // choices instead of one empty choice. Names keep their blanks, and only the exact value "yes"
    // hides a property.
    const Case cases[] = {
        {"<property prePopulatedValues=\"a&#9;&#9;b\">p</property>", {"p"}, {"a", "", "b"}},
        // A literal TAB in an attribute is white space that XML reads as a blank.
        {"<property prePopulatedValues=\"a\tb\">p</property>", {"p"}, {"a b"}},
        {"<property prePopulatedValues=\"\">p</property>", {"p"}, {}},
        {"<property>  spaced  </property>", {"  spaced  "}, {}},
        {"<property>a &amp; <![CDATA[<b>]]></property>", {"a & <b>"}, {}},
        {"<property hidden=\"YES\">shown</property><property hidden=\"yes\">gone</property>",
         {"shown"},
         {}},
        {"<outline><property>unnamed group</property></outline>", {"", "unnamed group"}, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.xml);
        PropertySearchModel model;
        // The added root element lets one case hold several elements side by side, since an XML
        // document has a single root.
        loadPropertyDetailsXml(&model,
                               QStringLiteral("<r>%1</r>").arg(QString::fromUtf8(each.xml)));
        EXPECT_EQ(model.propertyNames(), each.names);
        // Asks for the last name because, in the case with a group, the first name is the group's
        // and the property follows it.
        EXPECT_EQ(model.propertyValueList(each.names.last()), each.choices);
    }
    loadPropertyDetailsXml(nullptr, propertysamples::registry()); // no model: nothing happens
}

TEST(PropertySearchModelReading, EachLoadAppends)
{
    PropertySearchModel model;
    // Here the root element is itself a property, and in the next call a group, so the reader does
    // not depend on a wrapping element. The second text adds "G" as another top-level row, with
    // "b" inside it, which makes two rows but three names.
    model.loadPropertyDetailsXml("<property>a</property>");
    model.loadPropertyDetailsXml("<outline name=\"G\"><property>b</property></outline>");
    EXPECT_EQ(model.propertyNames(), (QStringList{"a", "G", "b"}));
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(PropertySearchModelReading, BadInputKeepsWhatWasReadAndWarns)
{
    const QString longName(100000, QLatin1Char('x'));
    QString deep;
    // None of the 5000 groups is closed. The expected count shows that reading stops at
    // maximumDepth and keeps the levels reached so far.
    for (int level = 0; level < 5000; ++level)
        deep += "<outline name=\"g\">";
    struct Case
    {
        const char* label;
        QString xml;
        int names; // names read
        bool warns;
    };
    // The counts include groups and the element being read when the error came: "unclosed" yields
    // "a", "G" and the unfinished "b". The last case has 100 groups and 100 times 100 properties,
    // hence 10100 names.
    const Case cases[] = {
        {"unclosed", "<r><property>a</property><outline name=\"G\"><property>b", 3, true},
        {"unknown elements", "<r><x><y/><property>a</property></x><z>text</z></r>", 1, false},
        {"control character", "<r><property>a</property><property>b\x01</property></r>", 2, true},
        {"not XML at all", "garbage <<<", 0, true},
        {"empty", "", 0, true},
        {"long name", "<property>" + longName + "</property>", 1, false},
        {"nested too deeply", deep, PropertySearchModel::maximumDepth, true},
        {"ten thousand properties", propertysamples::manyProperties(100, 100), 10100, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        PropertySearchModel model;
        // Attached before loading, to show that a load is announced as one reset, however many
        // rows it adds and even when it fails.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        querybuildertest::WarningCapture capture;
        model.loadPropertyDetailsXml(each.xml);
        EXPECT_EQ(model.propertyNames().size(), each.names);
        EXPECT_EQ(capture.warnings.size(), each.warns ? 1 : 0)
            << capture.warnings.join("; ").toStdString();
        EXPECT_EQ(resets.size(), 1);
        // The tree that was read stays usable.
        model.setFilter("a", false);
        // Checks and walks whatever survived the filter. No result is compared; the calls only
        // have to get through partial and very deep trees.
        model.setCheckedProperties(model.propertyNames());
        (void)visibleTree(model);
    }
}

TEST(PropertySearchModelReading, OddEndTagsMoveTheCurrentNodeAsRead)
{
    // An element inside a property ends there, so the property's text names its group.
    PropertySearchModel model;
    // The end of the inner element moves the current node from the property up to "G". The
    // collected text "a" and "c" is then given to that node, so the group is renamed "ac" and the
    // property stays without a name.
    model.loadPropertyDetailsXml(
        "<r><outline name=\"G\"><property>a<b/>c</property></outline></r>");
    EXPECT_EQ(model.propertyNames(), (QStringList{"ac", ""}));
}

TEST_F(PropertySearchModelTest, FilterKeepsMatchesTheirAncestorsAndMatchingGroupsWhole)
{
    // Matching ignores case. The two groups stay only as the way to the matching properties, so
    // "hERG Flag", which lies in "Assays" too, is gone.
    model.setFilter("ic50", false);
    EXPECT_EQ(visibleTree(model), (QStringList{"Assays [0]", "  Kinase Panel [0]",
                                               "    EGFR IC50 [0]", "    ABL1 IC50 [0]"}));
    // Here the group's own name matches, so all of its properties stay although none of them
    // contains the text.
    model.setFilter("PHYSICAL", false);
    EXPECT_EQ(visibleTree(model), (QStringList{"Physical Chemistry [0]", "  Molecular Weight [0]",
                                               "  cLogP [0]", "  TPSA [0]"}));
    model.setFilter("no such property", false);
    EXPECT_TRUE(visibleTree(model).isEmpty());
    model.setFilter("", false);
    EXPECT_EQ(visibleTree(model).size(), model.propertyNames().size());
}

TEST_F(PropertySearchModelTest, ShowSelectedOnlyKeepsCheckedPropertiesAndTheirGroups)
{
    // "Internal Key" was never read, so asking to check it has no effect and raises no error.
    model.setCheckedProperties({"cLogP", "EGFR IC50", "Structure", "Internal Key"});
    EXPECT_EQ(model.checkedProperties(), (QStringList{"cLogP", "EGFR IC50", "Structure"}));
    // A group's state counts its hidden children as well: "Physical Chemistry" shows 1, partially
    // checked, although the only child in view is checked, because two unchecked ones are held
    // back.
    model.setFilter("", true);
    EXPECT_EQ(visibleTree(model),
              (QStringList{"Physical Chemistry [1]", "  cLogP [2]", "Assays [1]",
                           "  Kinase Panel [1]", "    EGFR IC50 [2]", "Structure [2]"}));
    // Both conditions apply together. The matching group would keep all its contents, but "ABL1
    // IC50" is unchecked and stays out.
    model.setFilter("kinase", true);
    EXPECT_EQ(visibleTree(model),
              (QStringList{"Assays [1]", "  Kinase Panel [1]", "    EGFR IC50 [2]"}));
}

TEST_F(PropertySearchModelTest, CheckingAGroupUnderAFilterChecksOnlyWhatIsShown)
{
    model.setFilter("egfr", false);
    const QModelIndex assays = findIndex(model, "Assays");
    ASSERT_TRUE(assays.isValid());
    // Checking a group passes down only to the rows in view, here "EGFR IC50". The other assays
    // must not become checked without the user seeing them.
    EXPECT_TRUE(model.setData(assays, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.checkedProperties(), QStringList{"EGFR IC50"});
    model.setFilter("", false);
    // With the filter gone the unchecked neighbours count again, so both groups are only partially
    // checked.
    EXPECT_EQ(findIndex(model, "Assays").data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    EXPECT_EQ(findIndex(model, "Kinase Panel").data(Qt::CheckStateRole).toInt(),
              Qt::PartiallyChecked);

    // A partially checked value unchecks; other roles and non-numbers change nothing.
    const QModelIndex egfr = findIndex(model, "EGFR IC50");
    // The return value tells only that the index was valid. These two calls answer true and change
    // nothing; the invalid index below is the one that gets false.
    EXPECT_TRUE(model.setData(egfr, "not a number", Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(egfr, Qt::Unchecked, Qt::DisplayRole));
    EXPECT_EQ(model.checkedProperties(), QStringList{"EGFR IC50"});
    EXPECT_TRUE(model.setData(egfr, Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_TRUE(model.checkedProperties().isEmpty());
    EXPECT_FALSE(model.setData(QModelIndex(), Qt::Checked, Qt::CheckStateRole));
}

TEST(PropertySearchModelChecks, EmptyGroupShowsItsOwnFlagAndNoticesReachTheView)
{
    PropertySearchModel model;
    model.loadPropertyDetailsXml("<r><outline name=\"Empty\"/><property>Top</property>"
                                 "<outline name=\"G\"><property>a</property>"
                                 "<property>b</property></outline></r>");
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex empty = model.index(0, 0);
    model.setData(empty, Qt::Checked, Qt::CheckStateRole);
    // With no children to derive a state from, an empty group shows the mark set on the group
    // itself.
    EXPECT_EQ(empty.data(Qt::CheckStateRole).toInt(), Qt::Checked);

    changes.clear();
    model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
    ASSERT_FALSE(changes.isEmpty());
    // The notice for a property begins at its parent, and the parent of a top-level row is the
    // invalid index.
    EXPECT_FALSE(changes.first().at(0).toModelIndex().isValid()); // a top-level property's parent

    changes.clear();
    const QModelIndex group = model.index(2, 0);
    model.setData(group, Qt::Checked, Qt::CheckStateRole);
    ASSERT_FALSE(changes.isEmpty());
    // Checking a group announces the range of its children, here rows 0 to 1, so that the view
    // repaints their boxes.
    EXPECT_EQ(changes.first().at(0).toModelIndex(), model.index(0, 0, group));
    EXPECT_EQ(changes.first().at(1).toModelIndex(), model.index(1, 0, group));
    // Groups are not reported: "Empty" and "G" were checked as well, but only the properties
    // appear.
    EXPECT_EQ(model.checkedProperties(), (QStringList{"Top", "a", "b"}));
}

TEST_F(PropertySearchModelTest, NamesCheckEveryPropertyOfThatName)
{
    // Adds a second "Project" in another group and with other choices, so the name is no longer
    // unique.
    model.loadPropertyDetailsXml(
        "<outline name=\"Other\"><property prePopulatedValues=\"x\">Project</property></outline>");
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.checkProperty("Project");
    model.checkProperty("project"); // names are exact
    // The name appears once for each checked property, so the list can hold duplicates.
    EXPECT_EQ(model.checkedProperties(), (QStringList{"Project", "Project"}));
    // Choices are not merged: the first property of that name supplies them.
    EXPECT_EQ(model.propertyValueList("Project"), (QStringList{"Oncology", "CNS", "Infection"}));
    model.setCheckedProperties({"TPSA"});
    EXPECT_EQ(model.checkedProperties(), QStringList{"TPSA"});
    // Three changing calls cause four resets altogether. Indexes taken before such a call should
    // be looked up again.
    EXPECT_EQ(resets.size(), 4);
}

TEST_F(PropertySearchModelTest, FlagsAllowDraggingPropertiesOnlyWhenEnabled)
{
    const QModelIndex property = findIndex(model, "cLogP");
    const QModelIndex group = findIndex(model, "Identifiers");
    // Dragging is off until it is enabled.
    EXPECT_FALSE(model.flags(property) & Qt::ItemIsDragEnabled);
    model.setDragEnabled(true);
    EXPECT_TRUE(model.flags(property) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model.flags(property) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.flags(property) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(group) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model.flags(group) & Qt::ItemIsUserCheckable);
    // No drop flag is included, so the empty area of a view accepts no drops.
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST(PropertySearchModelDrag, EncodesTheFirstItemAsQtItemData)
{
    PropertySearchModel model;
    model.loadPropertyDetailsXml("<r><property type=\"text\" prePopulatedValues=\"a&#9;&#9;b\">Site"
                                 "</property><property type=\"number\">pIC50</property></r>");
    // The indexes are passed in reverse row order. The first in the list is encoded, not the
    // topmost, and the second is left out.
    const std::unique_ptr<QMimeData> mime(model.mimeData({model.index(1, 0), model.index(0, 0)}));
    ASSERT_TRUE(mime->hasFormat("application/x-qabstractitemmodeldatalist"));
    const DragRecord record = decodeDrag(*mime);
    EXPECT_EQ(record.row, 1);
    EXPECT_EQ(record.column, 0);
    // Role 256 is Qt::UserRole and holds the type; 257 holds the choices and is written even when
    // there are none.
    EXPECT_EQ(record.roles.keys(), (QList<int>{0, 256, 257}));
    EXPECT_EQ(record.roles.value(0).toString(), "pIC50");
    EXPECT_EQ(record.roles.value(256).toString(), "number");
    EXPECT_TRUE(record.roles.value(257).toStringList().isEmpty());

    const std::unique_ptr<QMimeData> site(model.mimeData({model.index(0, 0)}));
    EXPECT_EQ(decodeDrag(*site).roles.value(257).toStringList(), (QStringList{"a", "", "b"}));

    // Qt's own item model reads the format back.
    QStandardItemModel reader;
    // A model from Qt itself accepts the data, so the stream follows the standard format and not
    // just the expectations of decodeDrag.
    ASSERT_TRUE(reader.dropMimeData(site.get(), Qt::CopyAction, 0, 0, {}));
    EXPECT_EQ(reader.item(0)->text(), "Site");
    EXPECT_EQ(reader.item(0)->data(256).toString(), "text");

    const std::unique_ptr<QMimeData> none(model.mimeData({}));
    EXPECT_TRUE(none->formats().isEmpty());
    QStandardItemModel other(1, 1);
    // An index of another model must not be treated as one of ours, since its internal data means
    // nothing here. The result is an object without formats, as for an empty list, and not a null
    // pointer.
    const std::unique_ptr<QMimeData> foreign(model.mimeData({other.index(0, 0)}));
    EXPECT_TRUE(foreign->formats().isEmpty());
}

TEST_F(PropertySearchModelTest, LoadedQueryLosesCriteriaOfMissingProperties)
{
    Query query;
    QList<QueryItem> criteria;
    // Only "cLogP" is a property that can be found: "Internal Key" is hidden, "Assays" is a group
    // and "Retired" does not exist.
    for (const char* field : {"cLogP", "Internal Key", "Assays", "Retired", "Internal Key"}) {
        QueryItem item(NUMBER);
        item.setField(field);
        criteria.append(item);
    }
    query.setCriteria(criteria);
    model.checkProperty("TPSA");
    // Changes the query itself and returns the removed names in their order, once per criterion,
    // so "Internal Key" is reported twice.
    const QStringList missing = model.loadQueryProperties(query);
    EXPECT_EQ(missing, (QStringList{"Internal Key", "Assays", "Retired", "Internal Key"}));
    ASSERT_EQ(query.criteria().size(), 1);
    EXPECT_EQ(query.criteria().first().field(), "cLogP");
    // Loading a query leaves the check marks as they were.
    EXPECT_EQ(model.checkedProperties(), QStringList{"TPSA"});
}

TEST_F(PropertySearchModelTest, LoadedOrBlockKeepsTheAlternativesTheSourceHas)
{
    const auto item = [](const QString& field) {
        QueryItem made(NUMBER);
        made.setField(field);
        made.setValues({"3"});
        return made;
    };
    /// An OR block as another writer may leave it: its own field empty.
    const auto block = [](const QList<QueryItem>& alternatives) {
        // With its own field empty, a block can be judged only by its alternatives.
        QueryItem made(COMPOSITE);
        made.setSubItems(alternatives);
        return made;
    };
    struct Case
    {
        const char* name;
        QueryItem stored;
        QList<QueryItem> loaded;
        QStringList missing;
    };
    // A block left with one alternative turns into that plain criterion, while two or more remain
    // a block. With none left the block disappears. An alternative without a field is dropped too
    // and is reported by a fixed text, since it has no name to show.
    const Case cases[] = {
        {"all there",
         block({item("cLogP"), item("TPSA")}),
         {block({item("cLogP"), item("TPSA")})},
         {}},
        {"one gone", block({item("cLogP"), item("Gone")}), {item("cLogP")}, {"Gone"}},
        {"two of three there",
         block({item("Gone"), item("cLogP"), item("TPSA")}),
         {block({item("cLogP"), item("TPSA")})},
         {"Gone"}},
        {"none there", block({item("Gone"), item("Retired")}), {}, {"Gone", "Retired"}},
        {"an alternative without a field",
         block({item("cLogP"), item("")}),
         {item("cLogP")},
         {"(a criterion without a property name)"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Query query;
        // The leading criterion exists in the source and must come through untouched, ahead of
        // whatever remains of the block.
        query.setCriteria({item("TPSA"), each.stored});
        const QStringList missing = model.loadQueryProperties(query);
        EXPECT_EQ(missing, each.missing);
        EXPECT_EQ(query.criteria(), QList<QueryItem>{item("TPSA")} + each.loaded);
    }
}
