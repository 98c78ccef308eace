/*
 * Checks how Python values cross into Qt types and back, with one live interpreter started before
 * the tests and stopped after them. Python expressions go through evaluate, and the result is
 * either cast to the Qt type or offered to converts, which tells whether the conversion is
 * refused. The slots macro of Qt is set aside while the pybind11 headers load, because Python's
 * own headers use that word as an identifier.
 */
#include "python/Conversions.h"

#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#pragma pop_macro("slots")

#include <gtest/gtest.h>

namespace py = pybind11;

namespace {

// One interpreter for the whole test program.
class Interpreter : public ::testing::Environment
{
public:
    void SetUp() override { m_interpreter = std::make_unique<py::scoped_interpreter>(); }
    void TearDown() override { m_interpreter.reset(); }

private:
    std::unique_ptr<py::scoped_interpreter> m_interpreter;
};

// Registered during static initialisation, before the tests run; GoogleTest owns the environment
// and deletes it.
const auto* const interpreter = ::testing::AddGlobalTestEnvironment(new Interpreter);

py::object evaluate(const char* expression)
{
    return py::eval(expression);
}

template <typename Value> bool converts(const char* expression)
{
    // Loading through the caster gives a bool where cast would throw. The true allows implicit
    // conversions, so a refusal holds even in the lenient mode.
    py::detail::make_caster<Value> caster;
    return caster.load(evaluate(expression), true);
}

} // namespace

TEST(ConversionsTest, TextOrNumberListKeepsIntsAndFloatsApart)
{
    // True counts as an int because Python's bool derives from int, and 2**40 exceeds the int
    // limit of 2147483647.
    const auto values =
        evaluate("['a', 1, 2.5, 3.0, True, 2**40]").cast<std::vector<VarnexPython::TextOrNumber>>();
    const QVariantList list = VarnexPython::toVariantList(values);
    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list[0].typeId(), QMetaType::QString);
    EXPECT_EQ(list[0].toString(), u"a");
    EXPECT_EQ(list[1].typeId(), QMetaType::Int);
    EXPECT_EQ(list[1].toInt(), 1);
    EXPECT_EQ(list[2].typeId(), QMetaType::Double);
    EXPECT_EQ(list[3].typeId(), QMetaType::Double) << "a float stays a float even when whole";
    EXPECT_EQ(list[4].typeId(), QMetaType::Int);
    EXPECT_EQ(list[5].typeId(), QMetaType::Double) << "too large for an int";
    EXPECT_EQ(list[5].toDouble(), 1099511627776.0);
    EXPECT_FALSE(converts<std::vector<VarnexPython::TextOrNumber>>("[None]"));
    EXPECT_FALSE(converts<std::vector<VarnexPython::TextOrNumber>>("[b'a']"));
}

TEST(ConversionsTest, TextsRoundTripAsUtf8)
{
    // The doubled backslashes leave the escapes for Python to decode. U+1F9EA takes two UTF-16
    // units in a QString but is one character in Python.
    const QString text = evaluate("'Verbindungen \\u00fc\\u00df \\U0001F9EA'").cast<QString>();
    EXPECT_EQ(text, QString::fromUtf8("Verbindungen \u00fc\u00df \U0001F9EA"));
    EXPECT_TRUE(py::cast(text).equal(evaluate("'Verbindungen \\u00fc\\u00df \\U0001F9EA'")));
    EXPECT_FALSE(converts<QString>("b'bytes'"));
    EXPECT_FALSE(converts<QString>("'\\ud800'")) << "a lone surrogate has no UTF-8 form";
    EXPECT_FALSE(converts<QString>("1"));
}

TEST(ConversionsTest, ListsOfText)
{
    EXPECT_EQ(evaluate("('b', 'a')").cast<QStringList>(), (QStringList{"b", "a"}));
    EXPECT_EQ(evaluate("[]").cast<QStringList>(), QStringList());
    // Python can iterate a str, bytes or dict too, so without a refusal by type 'ab' could arrive
    // as two texts.
    for (const char* refused : {"'ab'", "b'ab'", "['a', 1]", "None", "{'a': 'b'}"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(converts<QStringList>(refused));
    }
    EXPECT_TRUE(py::cast(QStringList{"x", "y"}).equal(evaluate("['x', 'y']")));
}

TEST(ConversionsTest, MapsOfText)
{
    const QVariantMap map = evaluate("{'id': 'C1', 'value': '3.2'}").cast<QVariantMap>();
    EXPECT_EQ(map.value("id").typeId(), QMetaType::QString);
    EXPECT_EQ(map.value("value").toString(), u"3.2");
    EXPECT_FALSE(converts<QVariantMap>("{'value': 3.2}"));
    EXPECT_FALSE(converts<QVariantMap>("[('a', 'b')]"));

    const QVariantMap options{{"b", true}, {"a", QStringLiteral("text")}, {"c", 2}};
    const py::object back = py::cast(options);
    EXPECT_TRUE(back.equal(evaluate("{'a': 'text', 'b': 'true', 'c': '2'}")));
    // Dict equality ignores order, so only the printed form checks it.
    EXPECT_EQ(py::str(back).cast<std::string>(), "{'a': 'text', 'b': 'true', 'c': '2'}")
        << "keys in ascending order";
}

TEST(ConversionsTest, ListOfMapsGivesOneMapPerRow)
{
    const auto rows = evaluate("[{'A': '1'}, {}]").cast<std::vector<QVariantMap>>();
    const QVariantList list = VarnexPython::toVariantList(rows);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(list[0].toMap().value("A").toString(), u"1");
    EXPECT_TRUE(list[1].toMap().isEmpty());
}
