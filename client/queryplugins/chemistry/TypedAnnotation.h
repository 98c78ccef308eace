/*
 * Wraps a single value of type T in a polymorphic class, so that Boost.Serialization can restore
 * it through a pointer to AnnotationBase. The export keys at the end tie each instantiation to the
 * name by which an archive identifies it.
 */
#pragma once

// Typed annotation values of old archives (annotation class versions 0 and 1). New code stores
// annotations as strings; these classes exist so that such archives load.

#include <boost/serialization/access.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

namespace corvane {

class AnnotationBase
{
public:
    // Makes the class polymorphic, which Boost needs to find the derived type behind a base
    // pointer.
    virtual ~AnnotationBase() = default;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& /*archive*/, const unsigned int /*version*/) {}
};

template <class T> class Annotation : public AnnotationBase
{
public:
    Annotation() = default;
    explicit Annotation(const T& value) : value(value) {}

    T value{};

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int /*version*/)
    {
        // Also registers the relation between base and derived class, needed for loading through
        // the base pointer; it must stay ahead of the value.
        archive& boost::serialization::base_object<AnnotationBase>(*this);
        archive& value;
    }
};

} // namespace corvane

// The names in the keys below are looked up in archives, so changing one makes its stored
// annotations unreadable.
BOOST_CLASS_VERSION(corvane::AnnotationBase, 0)
BOOST_CLASS_EXPORT_KEY2(corvane::Annotation<int>, "IntegerAnnotation")
BOOST_CLASS_EXPORT_KEY2(corvane::Annotation<unsigned int>, "UnsignedIntAnnotation")
BOOST_CLASS_EXPORT_KEY2(corvane::Annotation<double>, "DoubleAnnotation")
BOOST_CLASS_EXPORT_KEY2(corvane::Annotation<std::string>, "StringAnnotation")
BOOST_CLASS_EXPORT_KEY2(corvane::Annotation<std::vector<int>>, "VectorIntAnnotation")
BOOST_CLASS_EXPORT_KEY2(corvane::Annotation<bool>, "BoolAnnotation")
