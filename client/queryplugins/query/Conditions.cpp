// The archive headers come first so that the export registrations below cover both archive kinds.
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "chemistry/ArchivePointerOwnership.h"
#include "query/Conditions.h"

#include <boost/make_shared.hpp>

#include <locale>
#include <sstream>
#include <stdexcept>

namespace Conditions {
namespace {

// Values as a default-formatted standard stream writes them (doubles: %g with 6 digits).
std::string valueText(int value)
{
    // For an int, std::to_string gives the plain decimal digits with no grouping, so this overload
    // needs no stream and no locale.
    return std::to_string(value);
}

std::string valueText(double value)
{
    std::ostringstream stream;
    // A new stream starts with the global locale, which may use a decimal comma or digit grouping.
    // In a range such as "[0.5,1.5]" a decimal comma could not be told from the comma between the
    // bounds, so the classic locale is set before the value is written.
    stream.imbue(std::locale::classic());
    // The default precision shortens the value: 0.1234567 becomes "0.123457". This text is
    // therefore for toString only; the byte stream record goes through writeValue.
    stream << value;
    return stream.str();
}

// Hands back the argument itself, so the result lives only as long as the string passed in. The
// callers here pass a member or a list element and copy the text at once.
const std::string& valueText(const std::string& value)
{
    return value;
}

// The writeValue overloads and readValue form pairs, one for each value type. A change to the form
// written by one must be matched in the other, or the fields after it in the stream are read from
// the wrong place.
void writeValue(corvane::ByteStreamWriter& writer, int value)
{
    corvane::writeIntText(writer, value);
}

void writeValue(corvane::ByteStreamWriter& writer, double value)
{
    corvane::writeDoubleText(writer, value);
}

void writeValue(corvane::ByteStreamWriter& writer, const std::string& value)
{
    writer.writeString(value);
}

// The branch is picked at compile time from T, so each instantiation has a single return type. The
// last branch takes every type other than int and double, which for the kinds instantiated below
// means std::string.
template <typename T> T readValue(corvane::ByteStreamReader& reader)
{
    if constexpr (std::is_same_v<T, int>) {
        return corvane::readIntText(reader);
    } else if constexpr (std::is_same_v<T, double>) {
        return corvane::readFiniteDoubleText(reader, "condition value");
    } else {
        return reader.readString();
    }
}

// Writes the count first, then the values in list order, as readValues expects them. An empty list
// is written as the count 0 alone.
template <typename T>
void writeValues(corvane::ByteStreamWriter& writer, const std::vector<T>& values)
{
    corvane::writeSizeText(writer, values.size());
    for (const T& value : values) {
        writeValue(writer, value);
    }
}

// The stored count is not trusted for an allocation: each value needs at least its length
// field, so a corrupted count fails at the end of the data.
template <typename T> std::vector<T> readValues(corvane::ByteStreamReader& reader)
{
    const std::uint64_t count = corvane::readSizeText(reader);
    // Values are gathered in a local vector. When a read throws halfway, the vector is dropped and
    // the calling condition still holds its old list, because the assignment to its member happens
    // only after this function returns.
    std::vector<T> values;
    for (std::uint64_t index = 0; index < count; ++index) {
        values.push_back(readValue<T>(reader));
    }
    return values;
}

// Puts the prefix before each value and not once before the list: 1 and 2 with the prefix "!" give
// "!1,!2". An empty list gives an empty text whatever the prefix is.
template <typename T> std::string listText(const std::vector<T>& values, const char* prefix)
{
    std::string text;
    for (std::size_t index = 0; index < values.size(); ++index) {
        if (index > 0) {
            text += ',';
        }
        text += prefix;
        // The valueText overloads must stay declared above this template. For int and double,
        // argument-dependent lookup adds no namespace, so an overload declared further down would
        // not be found, and a double could silently be converted to int.
        text += valueText(values[index]);
    }
    return text;
}

} // namespace

// Generates the three out-of-class members for the kinds that hold one value. These kinds differ
// here only in the operator text; the matching comparison sits in the test method in the header,
// so the two must be kept in step. In read, m_value is assigned only after readValue has returned,
// so a throw leaves the old value in place.
#define VARNEX_SINGLE_VALUE_MEMBERS(Name, Operator)                                                \
    template <typename T> std::string Name<T>::toString() const                                    \
    {                                                                                              \
        return Operator + std::string(valueText(m_value));                                         \
    }                                                                                              \
    template <typename T> void Name<T>::read(corvane::ByteStreamReader& reader)                    \
    {                                                                                              \
        m_value = readValue<T>(reader);                                                            \
    }                                                                                              \
    template <typename T> void Name<T>::write(corvane::ByteStreamWriter& writer) const             \
    {                                                                                              \
        writeValue(writer, m_value);                                                               \
    }

// With the value 3 this kind prints "=3", while its record holds just the value. The kind itself
// is not part of the record, so EqualTo and LessThan of the same value write the same bytes here.
VARNEX_SINGLE_VALUE_MEMBERS(EqualTo, "=")
VARNEX_SINGLE_VALUE_MEMBERS(NotEqualTo, "!=")
VARNEX_SINGLE_VALUE_MEMBERS(LessThan, "<")
VARNEX_SINGLE_VALUE_MEMBERS(LessThanOrEqualTo, "<=")
VARNEX_SINGLE_VALUE_MEMBERS(GreaterThan, ">")
VARNEX_SINGLE_VALUE_MEMBERS(GreaterThanOrEqualTo, ">=")

#undef VARNEX_SINGLE_VALUE_MEMBERS

#define VARNEX_RANGE_MEMBERS(Name, Operator)                                                       \
    template <typename T> std::string Name<T>::toString() const                                    \
    {                                                                                              \
        return Operator + std::string(valueText(m_lower)) + "," + valueText(m_upper) + "]";        \
    }                                                                                              \
    template <typename T> void Name<T>::read(corvane::ByteStreamReader& reader)                    \
    {                                                                                              \
        T lower = readValue<T>(reader);                                                            \
        T upper = readValue<T>(reader);                                                            \
        m_lower = std::move(lower);                                                                \
        m_upper = std::move(upper);                                                                \
    }                                                                                              \
    template <typename T> void Name<T>::write(corvane::ByteStreamWriter& writer) const             \
    {                                                                                              \
        writeValue(writer, m_lower);                                                               \
        writeValue(writer, m_upper);                                                               \
    }

VARNEX_RANGE_MEMBERS(InclusiveRange, "[")
VARNEX_RANGE_MEMBERS(NotWithinRange, "![")

#undef VARNEX_RANGE_MEMBERS

#define VARNEX_LIST_MEMBERS(Name, Prefix)                                                          \
    template <typename T> std::string Name<T>::toString() const                                    \
    {                                                                                              \
        return listText(m_values, Prefix);                                                         \
    }                                                                                              \
    template <typename T> void Name<T>::read(corvane::ByteStreamReader& reader)                    \
    {                                                                                              \
        m_values = readValues<T>(reader);                                                          \
    }                                                                                              \
    template <typename T> void Name<T>::write(corvane::ByteStreamWriter& writer) const             \
    {                                                                                              \
        writeValues(writer, m_values);                                                             \
    }

VARNEX_LIST_MEMBERS(OneOf, "")
VARNEX_LIST_MEMBERS(NotOneOf, "!")

#undef VARNEX_LIST_MEMBERS

template class EqualTo<int>;
// The member bodies above exist only in this source file, and the header declares these same
// instantiations extern. A kind added to one list must be added to the other, or code using it
// elsewhere fails to link.
template class NotEqualTo<int>;
template class LessThan<int>;
template class LessThanOrEqualTo<int>;
template class GreaterThan<int>;
template class GreaterThanOrEqualTo<int>;
template class InclusiveRange<int>;
template class NotWithinRange<int>;
template class OneOf<int>;
// This kind has no export key, yet it is needed: createCondition<int> returns it for code 10, so
// it can still travel through the byte stream.
template class NotOneOf<int>;
// The double kinds leave out both list kinds, in agreement with the flag `listed` in
// createCondition.
template class EqualTo<double>;
template class NotEqualTo<double>;
template class LessThan<double>;
template class LessThanOrEqualTo<double>;
template class GreaterThan<double>;
template class GreaterThanOrEqualTo<double>;
template class InclusiveRange<double>;
template class NotWithinRange<double>;
// Strings have only the equality and list kinds, in agreement with the flag `ordered` in
// createCondition.
template class EqualTo<std::string>;
template class NotEqualTo<std::string>;
template class OneOf<std::string>;
template class NotOneOf<std::string>;

// Like the other makers below, returns the new condition through its base type, so callers use it
// by way of the virtual methods and the pointer is never empty.
IntConditionPtr makeEqualTo(int value)
{
    return boost::make_shared<EqualTo<int>>(value);
}

IntConditionPtr makeNotEqualTo(int value)
{
    return boost::make_shared<NotEqualTo<int>>(value);
}

// The bound itself is excluded: a condition made with 3 accepts 2 and rejects 3.
IntConditionPtr makeLessThan(int value)
{
    return boost::make_shared<LessThan<int>>(value);
}

IntConditionPtr makeLessThanOrEqualTo(int value)
{
    return boost::make_shared<LessThanOrEqualTo<int>>(value);
}

IntConditionPtr makeGreaterThan(int value)
{
    return boost::make_shared<GreaterThan<int>>(value);
}

IntConditionPtr makeGreaterThanOrEqualTo(int value)
{
    return boost::make_shared<GreaterThanOrEqualTo<int>>(value);
}

// The bounds may come in either order, since the constructor sorts them: both (2, 5) and (5, 2)
// print as "[2,5]". Equal bounds accept exactly that one value.
IntConditionPtr makeInclusiveRange(int first, int second)
{
    return boost::make_shared<InclusiveRange<int>>(first, second);
}

// Maps a stored code to a new condition whose values are still defaults; the caller fills it with
// read. The equality kinds exist for every value type and are tried first, then the ordered kinds,
// then the list kinds. Code 9 for double passes the first two switches, finds the list block
// discarded and ends at the empty pointer.
template <typename T> boost::shared_ptr<Condition<T>> createCondition(std::uint64_t typeCode)
{
    constexpr bool ordered = !std::is_same_v<T, std::string>;
    constexpr bool listed = !std::is_same_v<T, double>;
    // The switch works on the full 64-bit code. Narrowing it to int first could turn a corrupt
    // code such as 4294967297 into 1 and so into a valid kind.
    switch (typeCode) {
    case EqualToCode:
        return boost::make_shared<EqualTo<T>>();
    case NotEqualToCode:
        return boost::make_shared<NotEqualTo<T>>();
    default:
        break;
    }
    // A discarded branch is not instantiated, so no LessThan<std::string> or similar class arises
    // that the lists above and the header do not name.
    if constexpr (ordered) {
        switch (typeCode) {
        case LessThanCode:
            return boost::make_shared<LessThan<T>>();
        case LessThanOrEqualToCode:
            return boost::make_shared<LessThanOrEqualTo<T>>();
        case GreaterThanCode:
            return boost::make_shared<GreaterThan<T>>();
        case GreaterThanOrEqualToCode:
            return boost::make_shared<GreaterThanOrEqualTo<T>>();
        case InclusiveRangeCode:
            return boost::make_shared<InclusiveRange<T>>();
        case NotWithinRangeCode:
            return boost::make_shared<NotWithinRange<T>>();
        default:
            break;
        }
    }
    if constexpr (listed) {
        switch (typeCode) {
        case OneOfCode:
            return boost::make_shared<OneOf<T>>();
        case NotOneOfCode:
            return boost::make_shared<NotOneOf<T>>();
        default:
            break;
        }
    }
    // An unknown code is reported by an empty pointer and not by an exception, so each caller must
    // test the result before using it.
    return {};
}

// The header only declares the template, so other source files can link to these three value types
// and no others.
template boost::shared_ptr<Condition<int>> createCondition<int>(std::uint64_t);
template boost::shared_ptr<Condition<double>> createCondition<double>(std::uint64_t);
template boost::shared_ptr<Condition<std::string>> createCondition<std::string>(std::uint64_t);

void writeIntCondition(corvane::ByteStreamWriter& writer, const IntConditionPtr& condition)
{
    if (!condition) {
        // An empty pointer takes this single byte, with no type code or values after it.
        writer.writeByte(0);
        return;
    }
    writer.writeByte(1);
    // The code must come before the values, because the reader needs it to choose the class that
    // can read them. For makeEqualTo(3) the sequence is the byte 1, the code 1 and then the value
    // 3.
    corvane::writeSizeText(writer, static_cast<std::uint64_t>(condition->typeCode()));
    condition->write(writer);
}

IntConditionPtr readIntCondition(corvane::ByteStreamReader& reader)
{
    // On this path only the presence byte has been consumed, which matches what writeIntCondition
    // puts out for an empty pointer.
    if (reader.readByte() != 1) {
        return {};
    }
    const std::uint64_t typeCode = corvane::readSizeText(reader);
    IntConditionPtr condition = createCondition<int>(typeCode);
    // For int the codes 1 to 10 pass; 0 or 11, for example, ends in the exception. The reader is
    // not moved back, so it stays past the code.
    if (!condition) {
        throw std::runtime_error("Unknown condition type code " + std::to_string(typeCode) +
                                 " in the byte stream");
    }
    // The virtual call reads the values in the form of the class just chosen. If it throws, the
    // shared pointer frees the partly read condition and the caller receives nothing.
    condition->read(reader);
    return condition;
}

} // namespace Conditions

// OneOf<int> is registered without a key: it loads as a member object, and saving it through
// a base pointer fails with Boost's unregistered-class error.
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::OneOf<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::EqualTo<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::NotEqualTo<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::LessThan<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::LessThanOrEqualTo<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::GreaterThan<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::GreaterThanOrEqualTo<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::InclusiveRange<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::NotWithinRange<int>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::EqualTo<double>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::NotEqualTo<double>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::LessThan<double>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::LessThanOrEqualTo<double>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::GreaterThan<double>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::GreaterThanOrEqualTo<double>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::InclusiveRange<double>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::NotWithinRange<double>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::EqualTo<std::string>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::NotEqualTo<std::string>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::OneOf<std::string>)
BOOST_CLASS_EXPORT_IMPLEMENT(Conditions::NotOneOf<std::string>)
