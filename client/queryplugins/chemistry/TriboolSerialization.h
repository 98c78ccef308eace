/*
 * Lets Boost.Serialization archive boost::logic::tribool: serialize passes to split_free, which
 * calls save for an output archive and load for an input archive.
 */
#pragma once

// Archive body of a three-state value: one string, "0" false, "1" true, "2" undetermined.
// Loading takes every other string as undetermined.

#include "chemistry/ArchiveVersion.h"

#include <boost/logic/tribool.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>

#include <string>

namespace boost::serialization {

template <class Archive>
void save(Archive& archive, const boost::logic::tribool& value, const unsigned int /*version*/)
{
    // The undetermined state has to be tested first, because in a condition it counts as not true
    // and would be saved as "0".
    const std::string text = boost::logic::indeterminate(value) ? "2" : value ? "1" : "0";
    archive& text;
}

template <class Archive>
void load(Archive& archive, boost::logic::tribool& value, const unsigned int version)
{
    // Checked before the string is read, so value is still untouched at this point.
    corvane::refuseNewerClassVersion<boost::logic::tribool>(version, "boost::logic::tribool");
    std::string text;
    archive& text;
    if (text == "0")
        value = false;
    else if (text == "1")
        value = true;
    else
        value = boost::logic::indeterminate;
}

template <class Archive>
void serialize(Archive& archive, boost::logic::tribool& value, const unsigned int version)
{
    split_free(archive, value, version);
}

} // namespace boost::serialization
