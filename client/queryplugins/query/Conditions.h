#pragma once

// Value conditions: small tests of an int, double or string value (equal to 3, from 2 to 5,
// one of 1, 4 and 7) held by the counting constraints and the linker constraints.

#include "chemistry/ByteStream.h"
#include "query/ClassVersion.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Conditions {

/// Abstract value test, instantiated for int, double and std::string.
template <typename T> class Condition
{
public:
    using ValueType = T;
    /// Numbers are passed by value, strings by reference, so a test never copies.
    using Argument = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;

    virtual ~Condition() = default;
    virtual bool test(Argument value) const = 0;
    /// Operator text followed by the value or values ("=3", "[2,5]", "!1,!2").
    virtual std::string toString() const = 0;
    /// Reads the value record; on failure the condition keeps its previous values.
    virtual void read(corvane::ByteStreamReader& reader) = 0;
    virtual void write(corvane::ByteStreamWriter& writer) const = 0;
    virtual int typeCode() const = 0;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive&, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<Condition, Archive>(version, "Conditions::Condition");
    }
};

/// Type codes, also written before each condition in the byte stream.
enum ConditionTypeCode : int
{
    EqualToCode = 1,
    NotEqualToCode = 2,
    LessThanCode = 3,
    LessThanOrEqualToCode = 4,
    GreaterThanCode = 5,
    GreaterThanOrEqualToCode = 6,
    InclusiveRangeCode = 7,
    NotWithinRangeCode = 8,
    OneOfCode = 9,
    NotOneOfCode = 10,
};

// Single-value kinds: one member `value`; only the int kinds take it on construction.
#define VARNEX_SINGLE_VALUE_CONDITION(Name, Code, Expression)                                      \
    template <typename T> class Name final : public Condition<T>                                   \
    {                                                                                              \
    public:                                                                                        \
        static constexpr int code = Code;                                                          \
        Name() = default;                                                                          \
        explicit Name(int value) requires std::same_as<T, int> : m_value(value) {}                 \
        bool test(typename Condition<T>::Argument x) const override { return Expression; }         \
        std::string toString() const override;                                                     \
        void read(corvane::ByteStreamReader& reader) override;                                     \
        void write(corvane::ByteStreamWriter& writer) const override;                              \
        int typeCode() const override { return code; }                                             \
        const T& value() const { return m_value; }                                                 \
                                                                                                   \
    private:                                                                                       \
        friend class boost::serialization::access;                                                 \
        template <class Archive> void serialize(Archive& archive, const unsigned int version)      \
        {                                                                                          \
            corvane::refuseNewerClassVersion<Name, Archive>(version, "Conditions::" #Name);        \
            archive& boost::serialization::base_object<Condition<T>>(*this);                       \
            archive& m_value;                                                                      \
        }                                                                                          \
        T m_value{};                                                                               \
    };

VARNEX_SINGLE_VALUE_CONDITION(EqualTo, EqualToCode, x == m_value)
VARNEX_SINGLE_VALUE_CONDITION(NotEqualTo, NotEqualToCode, x != m_value)
VARNEX_SINGLE_VALUE_CONDITION(LessThan, LessThanCode, x < m_value)
VARNEX_SINGLE_VALUE_CONDITION(LessThanOrEqualTo, LessThanOrEqualToCode, x <= m_value)
VARNEX_SINGLE_VALUE_CONDITION(GreaterThan, GreaterThanCode, x > m_value)
VARNEX_SINGLE_VALUE_CONDITION(GreaterThanOrEqualTo, GreaterThanOrEqualToCode, x >= m_value)

#undef VARNEX_SINGLE_VALUE_CONDITION

/// lower <= x <= upper.
template <typename T> class InclusiveRange final : public Condition<T>
{
public:
    static constexpr int code = InclusiveRangeCode;
    InclusiveRange() = default;
    /// Stores the smaller bound as lower, so (5, 2) is the range from 2 to 5.
    InclusiveRange(int first, int second) requires std::same_as<T, int>
        : m_lower(std::min(first, second)), m_upper(std::max(first, second))
    {
    }
    bool test(typename Condition<T>::Argument x) const override
    {
        return m_lower <= x && x <= m_upper;
    }
    std::string toString() const override;
    void read(corvane::ByteStreamReader& reader) override;
    void write(corvane::ByteStreamWriter& writer) const override;
    int typeCode() const override { return code; }
    const T& lower() const { return m_lower; }
    const T& upper() const { return m_upper; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<InclusiveRange, Archive>(version,
                                                                  "Conditions::InclusiveRange");
        archive& boost::serialization::base_object<Condition<T>>(*this);
        archive& m_lower;
        archive& m_upper;
    }
    T m_lower{};
    T m_upper{};
};

/// x < lower or x > upper; filled only by reading.
template <typename T> class NotWithinRange final : public Condition<T>
{
public:
    static constexpr int code = NotWithinRangeCode;
    bool test(typename Condition<T>::Argument x) const override
    {
        return x < m_lower || x > m_upper;
    }
    std::string toString() const override;
    void read(corvane::ByteStreamReader& reader) override;
    void write(corvane::ByteStreamWriter& writer) const override;
    int typeCode() const override { return code; }
    const T& lower() const { return m_lower; }
    const T& upper() const { return m_upper; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<NotWithinRange, Archive>(version,
                                                                  "Conditions::NotWithinRange");
        archive& boost::serialization::base_object<Condition<T>>(*this);
        archive& m_lower;
        archive& m_upper;
    }
    T m_lower{};
    T m_upper{};
};

/// x equals at least one listed value. The values are searched linearly in list order.
template <typename T> class OneOf final : public Condition<T>
{
public:
    static constexpr int code = OneOfCode;
    OneOf() = default;
    /// The int form is also built from a list (the link ids of an atom).
    explicit OneOf(std::vector<int> values) requires std::same_as<T, int>
        : m_values(std::move(values))
    {
    }
    bool test(typename Condition<T>::Argument x) const override
    {
        return std::find(m_values.begin(), m_values.end(), x) != m_values.end();
    }
    std::string toString() const override;
    void read(corvane::ByteStreamReader& reader) override;
    void write(corvane::ByteStreamWriter& writer) const override;
    int typeCode() const override { return code; }
    const std::vector<T>& values() const { return m_values; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<OneOf, Archive>(version, "Conditions::OneOf");
        archive& boost::serialization::base_object<Condition<T>>(*this);
        archive& m_values;
    }
    std::vector<T> m_values;
};

/// x equals no listed value; filled only by reading.
template <typename T> class NotOneOf final : public Condition<T>
{
public:
    static constexpr int code = NotOneOfCode;
    bool test(typename Condition<T>::Argument x) const override
    {
        return std::find(m_values.begin(), m_values.end(), x) == m_values.end();
    }
    std::string toString() const override;
    void read(corvane::ByteStreamReader& reader) override;
    void write(corvane::ByteStreamWriter& writer) const override;
    int typeCode() const override { return code; }
    const std::vector<T>& values() const { return m_values; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        corvane::refuseNewerClassVersion<NotOneOf, Archive>(version, "Conditions::NotOneOf");
        archive& boost::serialization::base_object<Condition<T>>(*this);
        archive& m_values;
    }
    std::vector<T> m_values;
};

using IntConditionPtr = boost::shared_ptr<Condition<int>>;

// Makers of int conditions.
IntConditionPtr makeEqualTo(int value);
IntConditionPtr makeNotEqualTo(int value);
IntConditionPtr makeLessThan(int value);
IntConditionPtr makeLessThanOrEqualTo(int value);
IntConditionPtr makeGreaterThan(int value);
IntConditionPtr makeGreaterThanOrEqualTo(int value);
IntConditionPtr makeInclusiveRange(int first, int second);

/// A default condition of the kind with that type code, or an empty pointer when no kind of
/// value type T has it (int: 1 to 10, double: 1 to 8, string: 1, 2, 9 and 10).
template <typename T> boost::shared_ptr<Condition<T>> createCondition(std::uint64_t typeCode);

/// Presence byte (1, or 0 for an empty pointer), type code as size text, value record.
void writeIntCondition(corvane::ByteStreamWriter& writer, const IntConditionPtr& condition);
/// Reads the form of writeIntCondition. A presence byte other than 1 gives an empty pointer.
/// Throws std::runtime_error on a type code that names no condition, since its value record
/// cannot be skipped.
IntConditionPtr readIntCondition(corvane::ByteStreamReader& reader);

} // namespace Conditions

namespace Conditions {
// Instantiated in the library.
extern template class EqualTo<int>;
extern template class NotEqualTo<int>;
extern template class LessThan<int>;
extern template class LessThanOrEqualTo<int>;
extern template class GreaterThan<int>;
extern template class GreaterThanOrEqualTo<int>;
extern template class InclusiveRange<int>;
extern template class NotWithinRange<int>;
extern template class OneOf<int>;
extern template class NotOneOf<int>;
extern template class EqualTo<double>;
extern template class NotEqualTo<double>;
extern template class LessThan<double>;
extern template class LessThanOrEqualTo<double>;
extern template class GreaterThan<double>;
extern template class GreaterThanOrEqualTo<double>;
extern template class InclusiveRange<double>;
extern template class NotWithinRange<double>;
extern template class EqualTo<std::string>;
extern template class NotEqualTo<std::string>;
extern template class OneOf<std::string>;
extern template class NotOneOf<std::string>;
} // namespace Conditions

BOOST_CLASS_VERSION(Conditions::Condition<int>, 0)
BOOST_CLASS_VERSION(Conditions::Condition<double>, 0)
BOOST_CLASS_VERSION(Conditions::Condition<std::string>, 0)
BOOST_CLASS_VERSION(Conditions::EqualTo<int>, 0)
BOOST_CLASS_VERSION(Conditions::NotEqualTo<int>, 0)
BOOST_CLASS_VERSION(Conditions::LessThan<int>, 0)
BOOST_CLASS_VERSION(Conditions::LessThanOrEqualTo<int>, 0)
BOOST_CLASS_VERSION(Conditions::GreaterThan<int>, 0)
BOOST_CLASS_VERSION(Conditions::GreaterThanOrEqualTo<int>, 0)
BOOST_CLASS_VERSION(Conditions::InclusiveRange<int>, 0)
BOOST_CLASS_VERSION(Conditions::NotWithinRange<int>, 0)
BOOST_CLASS_VERSION(Conditions::OneOf<int>, 0)
BOOST_CLASS_VERSION(Conditions::EqualTo<double>, 0)
BOOST_CLASS_VERSION(Conditions::NotEqualTo<double>, 0)
BOOST_CLASS_VERSION(Conditions::LessThan<double>, 0)
BOOST_CLASS_VERSION(Conditions::LessThanOrEqualTo<double>, 0)
BOOST_CLASS_VERSION(Conditions::GreaterThan<double>, 0)
BOOST_CLASS_VERSION(Conditions::GreaterThanOrEqualTo<double>, 0)
BOOST_CLASS_VERSION(Conditions::InclusiveRange<double>, 0)
BOOST_CLASS_VERSION(Conditions::NotWithinRange<double>, 0)
BOOST_CLASS_VERSION(Conditions::EqualTo<std::string>, 0)
BOOST_CLASS_VERSION(Conditions::NotEqualTo<std::string>, 0)
BOOST_CLASS_VERSION(Conditions::OneOf<std::string>, 0)
BOOST_CLASS_VERSION(Conditions::NotOneOf<std::string>, 0)

// Export keys of conditions saved through a base pointer. OneOf<int> is archived only as a
// member object and NotOneOf<int> has no archive form, so neither has a key.
BOOST_CLASS_EXPORT_KEY2(Conditions::EqualTo<int>, "IntEqualTo")
BOOST_CLASS_EXPORT_KEY2(Conditions::NotEqualTo<int>, "IntNotEqualTo")
BOOST_CLASS_EXPORT_KEY2(Conditions::LessThan<int>, "IntLessThan")
BOOST_CLASS_EXPORT_KEY2(Conditions::LessThanOrEqualTo<int>, "IntLessThanOrEqualTo")
BOOST_CLASS_EXPORT_KEY2(Conditions::GreaterThan<int>, "IntGreaterThan")
BOOST_CLASS_EXPORT_KEY2(Conditions::GreaterThanOrEqualTo<int>, "IntGreaterThanOrEqualTo")
BOOST_CLASS_EXPORT_KEY2(Conditions::InclusiveRange<int>, "IntInclusiveRange")
BOOST_CLASS_EXPORT_KEY2(Conditions::NotWithinRange<int>, "IntNotWithinRange")
BOOST_CLASS_EXPORT_KEY2(Conditions::EqualTo<double>, "Conditions::EqualTo< double >")
BOOST_CLASS_EXPORT_KEY2(Conditions::NotEqualTo<double>, "Conditions::NotEqualTo< double >")
BOOST_CLASS_EXPORT_KEY2(Conditions::LessThan<double>, "Conditions::LessThan< double >")
BOOST_CLASS_EXPORT_KEY2(Conditions::LessThanOrEqualTo<double>,
                        "Conditions::LessThanOrEqualTo< double >")
BOOST_CLASS_EXPORT_KEY2(Conditions::GreaterThan<double>, "Conditions::GreaterThan< double >")
BOOST_CLASS_EXPORT_KEY2(Conditions::GreaterThanOrEqualTo<double>,
                        "Conditions::GreaterThanOrEqualTo< double >")
BOOST_CLASS_EXPORT_KEY2(Conditions::InclusiveRange<double>, "Conditions::InclusiveRange< double >")
BOOST_CLASS_EXPORT_KEY2(Conditions::NotWithinRange<double>, "Conditions::NotWithinRange< double >")
BOOST_CLASS_EXPORT_KEY2(Conditions::EqualTo<std::string>, "Conditions::EqualTo< std::string >")
BOOST_CLASS_EXPORT_KEY2(Conditions::NotEqualTo<std::string>,
                        "Conditions::NotEqualTo< std::string >")
BOOST_CLASS_EXPORT_KEY2(Conditions::OneOf<std::string>, "Conditions::OneOf< std::string >")
BOOST_CLASS_EXPORT_KEY2(Conditions::NotOneOf<std::string>, "Conditions::NotOneOf< std::string >")
