/*
 * Checks how query criteria are worded, painted and laid out, from plain strings up to live
 * editors. The description tests pass a criterion straight to the text function, and the paint
 * test compares rendered pixels. The layout tests hand criteria to a shared display, let it
 * settle, then read rows, blocks and editors back from the scene. Settling comes before each look
 * at sizes or editors, because Qt applies graphics layouts through posted events.
 */
#include "CriteriaTestSupport.h"
#include "QueryBuilderTestSupport.h"

#include "querybuilder/CriterionTypes.h"
#include "querybuilder/QueryEditor.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLinearLayout>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace CorvaneQuery;
using namespace QueryDisplay;
using querybuildertest::criterion;

namespace {

// Draws on identical canvases either through the criterion painter or as plain text, so two
// results can be compared pixel by pixel. The choice rests on a null string, which the default
// argument gives; an empty but non-null string would take the text branch.
QImage rowImage(const QueryItem& item, const QRectF& rect, const QString& plainText = {})
{
    QImage image(420, 100, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without the fill two equal drawings could still
    // compare unequal.
    image.fill(Qt::white);
    QPainter painter(&image);
    if (plainText.isNull())
        paintCriterionRow(item, &painter, rect, 1.0);
    else
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, plainText);
    return image;
}

} // namespace

TEST(CriterionDescriptionTest, WordsOfEachFieldType)
{
    struct Case
    {
        QueryItem item;
        QString text;
    };
    // The value list is read differently by operator: GT joins all values with "and", BETWEEN
    // takes the first two of three, and EXISTS ignores them. A NUMBER without values reads as 0.0,
    // while an empty IN list ends after "one of". For STRUCTURE the structure string itself is not
    // shown, and the second value appears only with LIKE.
    const QList<Case> cases = {
        {criterion(NUMBER, "LogP", GT, {"1", "5"}), "LogP greater than 1 and 5"},
        {criterion(NUMBER, "LogP", GT), "LogP greater than 0.0"},
        {criterion(NUMBER, "LogP", EXISTS, {"3"}), "LogP exists"},
        {criterion(NUMBER, "LogP", NOT_EXISTS), "LogP does not exist"},
        {criterion(NUMBER, "LogP", BETWEEN, {"1", "5", "9"}), "LogP between 1 and 5"},
        {criterion(DATE, "Registered", LT, {"2020-01-31"}), "Registered before 2020-01-31"},
        {criterion(DATE, "Registered", EXISTS), "Registered exists"},
        {criterion(TEXT, "Project", EQ, {"CNS"}), "Project equals CNS"},
        {criterion(TEXT, "Project", IN, {"CNS", "Oncology"}), "Project one of CNS, Oncology"},
        {criterion(TEXT, "Project", IN), "Project one of"},
        {criterion(STRUCTURE, "Structure", LIKE, {"c1ccccc1O", "0.70"}),
         "Structure similar to\n(Tanimoto similarity 0.70)"},
        {criterion(STRUCTURE, "Structure", LIKE, {"c1ccccc1O"}), "Structure similar to"},
        {criterion(STRUCTURE, "Structure", IN, {"c1ccccc1", "0.70"}), "Structure matches"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text.toStdString());
        // At 900 wide none of these texts is shortened, so the comparison is about wording alone.
        EXPECT_EQ(criterionDescription(each.item, QRectF(0, 0, 900, 30)), each.text);
    }
}

TEST(CriterionDescriptionTest, LongValueListsAreCutToTheRowWidth)
{
    // Measuring with the default font keeps the width check independent of which font the test
    // machine has.
    const QFontMetricsF metrics{QFont()};
    QVariantList values;
    for (int i = 0; i < 40; ++i)
        values.append(QStringLiteral("Project %1").arg(i));
    const QRectF narrow(0, 0, 320, 30);
    const QString cut = criterionDescription(criterion(CATEGORY, "Site", IN, values), narrow);
    EXPECT_TRUE(cut.startsWith("Site one of Project 0, Project 1, ")) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();
    // The three dots are chopped off before measuring, so only the text ahead of them must be
    // narrower than 320.
    EXPECT_LT(metrics.horizontalAdvance(cut.chopped(3)), narrow.width());
    EXPECT_FALSE(cut.contains("Project 39"));

    // A further value wider than the row on its own is left out.
    const QString wide(400, QLatin1Char('W'));
    // The value goes as a whole together with its separator: the dots follow CNS directly, with no
    // comma and no partial run of W.
    EXPECT_EQ(criterionDescription(criterion(TEXT, "Project", IN, {"CNS", wide}), narrow),
              "Project one of CNS...");
}

TEST(CriterionRowPaintTest, CompositeRowSaysCompositeQuery)
{
    QueryItem composite = criterion(NUMBER, "LogP");
    // One sub-item is enough to make the row composite, after which neither LogP nor TPSA appears
    // in it.
    composite.addSubItem("TPSA", NUMBER, {});
    const QRectF rect(5, 0, 395, 30);
    // Exact image equality also pins the left alignment and vertical centring, not just the words.
    EXPECT_EQ(rowImage(composite, rect), rowImage(composite, rect, "Composite query"));
}

class CriteriaLayoutTest : public criteriatest::CriteriaWindow
{
};

TEST_F(CriteriaLayoutTest, HintUntilTheFirstCriterionThenRowsOfTheirHeight)
{
    display->setCriteria({});
    QGraphicsTextItem* hint = nullptr;
    for (QGraphicsItem* item : scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            hint = text;
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->toPlainText(), "Drag properties here to start building a query");
    EXPECT_TRUE(hint->font().italic());
    EXPECT_EQ(hint->font().weight(), QFont::Light);
    EXPECT_EQ(hint->zValue(), 100);

    display->setCriteria({criterion(NUMBER, "cLogP"), criterion(STRUCTURE, "Structure"),
                          criterion(PREDEFINED, "Fragments"), criterion(DATE, "Registered")});
    criteriatest::settle();
    for (QGraphicsItem* item : scene()->items())
        EXPECT_EQ(dynamic_cast<QGraphicsTextItem*>(item), nullptr) << "hint still shown";
    const QList<QueryGraphicsItem*> shown = criteriatest::rows(scene());
    ASSERT_EQ(shown.size(), 4);
    // Number and date rows are 30 high, structure and predefined rows 100, in the order the
    // criteria were set.
    const QList<qreal> heights = {30, 100, 100, 30};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i]->index(), i);
        EXPECT_EQ(shown[i]->boundingRect().height(), heights[i]);
        EXPECT_EQ(shown[i]->zValue(), 1);
    }
    // The container spans the viewport; the rows fill it less the margins.
    EXPECT_EQ(scene()->container()->size().width(), view()->viewport()->width());
    // The 12 is the left and right margins taken together.
    EXPECT_EQ(shown[0]->boundingRect().width(), view()->viewport()->width() - 12);
    EXPECT_GE(scene()->sceneRect().height(), view()->viewport()->height());
}

TEST_F(CriteriaLayoutTest, CompositeBlockShowsAlternativesWithOrBetween)
{
    // The composite's own criterion is the first alternative and each sub-item adds another, so
    // this one yields three rows.
    QueryItem composite = criterion(NUMBER, "cLogP", GT, {"1"});
    composite.addSubItem("TPSA", NUMBER, {});
    composite.addSubItem("Project", TEXT, {"CNS"});
    display->setCriteria({criterion(NUMBER, "Molecular Weight"), composite});
    criteriatest::settle();

    const QList<CompositeQueryWidget*> shown = criteriatest::blocks(scene());
    ASSERT_EQ(shown.size(), 1);
    CompositeQueryWidget* block = shown.first();
    EXPECT_EQ(block->index(), 1);
    EXPECT_EQ(block->palette().window().color(), QColor(131, 183, 229));
    auto* inner = dynamic_cast<QGraphicsLinearLayout*>(block->layout());
    ASSERT_NE(inner, nullptr);
    // Rows and labels are gathered into one list in layout order, so a missing, extra or misplaced
    // OR fails the comparison.
    QStringList kinds;
    for (int i = 0; i < inner->count(); ++i) {
        if (auto* row = dynamic_cast<QueryGraphicsItem*>(inner->itemAt(i))) {
            EXPECT_TRUE(row->isAlternativeRow());
            kinds.append(row->criterion()->field());
        } else if (auto* label = dynamic_cast<QueryLabelItem*>(inner->itemAt(i))) {
            kinds.append(label->text());
        }
    }
    EXPECT_EQ(kinds, (QStringList{"cLogP", "OR", "TPSA", "OR", "Project"}));

    // A drag over any alternative highlights the whole block, not the row.
    auto* alternative = dynamic_cast<QueryGraphicsItem*>(inner->itemAt(2));
    // Position 2 is the TPSA row, since cLogP is at 0 and the first OR at 1.
    alternative->setDropHighlight(true);
    EXPECT_TRUE(block->isDropHighlighted());
    EXPECT_FALSE(alternative->isDropHighlighted());
    alternative->setDropHighlight(false);
    EXPECT_FALSE(block->isDropHighlighted());
    // A qobject_cast to an interface works only if the class declares it to the meta-object
    // system; plain inheritance would not do.
    EXPECT_TRUE(qobject_cast<DropTarget*>(block) != nullptr);
    EXPECT_NE(block->qt_metacast("DropTarget"), nullptr);
}

TEST_F(CriteriaLayoutTest, EveryFieldTypeOpensItsEditorAndClosesUnchanged)
{
    // One criterion of every field type the table knows, each opened with a press on its row
    // and closed with a press on empty space: the row has its type's height, the editor its
    // type's class, and a criterion closed unedited is the criterion it was.
    QList<QueryItem> criteria;
    // Counting up to fieldTypeCount brings a newly added type into the test by itself, provided
    // the enum values stay contiguous from 0.
    for (int number = 0; number < fieldTypeCount; ++number) {
        const auto type = static_cast<FieldType>(number);
        QueryItem item = criterion(type, QStringLiteral("F%1").arg(number));
        if (type == COMPOSITE)
            continue; // shown as a block; its alternatives are rows of their own types
        item.setQueryOperator(EQ);
        item.setValues({type == DATE     ? QStringLiteral("2020-01-31")
                        : type == NUMBER ? QStringLiteral("1.5")
                                         : QStringLiteral("C")});
        criteria.append(item);
    }
    const QStringList before = criteriatest::summary(criteria);
    const QueryEditorFactory factory(false, QString(), {});
    for (qsizetype index = 0; index < criteria.size(); ++index) {
        // The type comes from the criterion, not from the index, because skipping COMPOSITE can
        // shift the two apart.
        const FieldType type = criteria[index].fieldType();
        SCOPED_TRACE(fieldTypeToString(type).toStdString());
        const CriterionTypeRow* row = criterionTypeRow(type);
        ASSERT_NE(row, nullptr);

        // Setting the criteria again starts each round from the same list, whatever the previous
        // editor did.
        display->setCriteria(criteria);
        criteriatest::settle();
        const QList<QueryGraphicsItem*> shown = criteriatest::rows(scene());
        ASSERT_EQ(shown.size(), criteria.size());
        EXPECT_EQ(shown[index]->boundingRect().height(), row->rowHeight);

        criteriatest::click(view(), criteriatest::rowPoint(view(), shown[index]));
        criteriatest::settle();
        QWidget* editor = criteriatest::openEditor(scene());
        // The factory receives a pointer to a copy, so building the expected editor cannot alter
        // the list under test. The copy is declared first and therefore outlives the editor.
        QueryItem copy = criteria[index];
        const std::unique_ptr<QueryEditor> expected(factory.createQueryEditor(&copy));
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(expected, nullptr);
        // Comparing meta-object class names checks the concrete editor type without naming each
        // class here.
        EXPECT_STREQ(editor->metaObject()->className(), expected->metaObject()->className());
        if (index == 0)
            window.grab().save(QStringLiteral(VARNEX_TEST_OUTPUT_DIR "/criteria_every_type.png"));

        criteriatest::click(view(), QPoint(2, view()->viewport()->height() - 5)); // the left margin
        criteriatest::settle();
        EXPECT_EQ(criteriatest::openEditor(scene()), nullptr);
        // Reads the criteria back from the display, so a value rewritten or reformatted merely by
        // opening and closing an editor would show up.
        EXPECT_EQ(criteriatest::summary(display->criteria()), before);
    }
}
