// Loads atoms and bonds through their base pointer in a binary that names no concrete class:
// this works only when the library's export registrations were linked and ran.

#include "chemistry/Annotations.h"
#include "chemistry/ArchivePointerOwnership.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads in binary mode so that the bytes can be compared with a saved archive. A missing file is
// recorded as a failure, but the caller still goes on with an empty text.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(VARNEX_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Each fixture goes from text to object, back to text, then through a binary archive. The concrete
// type shows only in get_key(), as the test holds nothing but base pointers.
TEST(ArchiveRegistrationTest, ExportedClassesLoadAndSaveThroughTheBasePointer)
{
    struct Case
    {
        const char* file;
        const char* key;
        const char* annotation;
    };
    const Case cases[] = {
        {"annotations_base_atom_v10.txt", "corvane::Atom", corvane::reactionMapIdKey},
        {"annotations_base_bond_v3.txt", "corvane::Bond", "Reaction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = fixture(c.file);
        boost::shared_ptr<corvane::Annotations> loaded;
        {
            std::istringstream in(text);
            boost::archive::text_iarchive archive(in);
            archive >> loaded;
        }
        ASSERT_TRUE(loaded);
        EXPECT_STREQ(loaded->get_key(), c.key);
        EXPECT_FALSE(loaded->value(c.annotation).empty());

        std::ostringstream out;
        {
            // The inner scope matters: the archive finishes its output in its destructor, so the
            // stream is complete only after the closing brace.
            boost::archive::text_oarchive archive(out);
            archive << loaded;
        }
        // Saving must give the fixture byte for byte, so any change to the written layout fails
        // here even if it still loads.
        EXPECT_EQ(out.str(), text);

        std::stringstream binary;
        {
            boost::archive::binary_oarchive archive(binary);
            archive << loaded;
        }
        boost::shared_ptr<corvane::Annotations> fromBinary;
        {
            boost::archive::binary_iarchive archive(binary);
            archive >> fromBinary;
        }
        ASSERT_TRUE(fromBinary);
        EXPECT_STREQ(fromBinary->get_key(), c.key);
        EXPECT_EQ(fromBinary->entries(), loaded->entries());
    }
}
