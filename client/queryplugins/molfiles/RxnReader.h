#pragma once

// Reader of MDL RXN text, V2000 ("$RXN") and V3000 ("$RXN V3000"), into a reaction whose
// components are query connection tables.

#include "query/SubstructureSearchQuery.h"

#include <cstddef>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class GenericReaction;

struct RxnReadResult
{
    /// Empty on failure.
    std::shared_ptr<GenericReaction> reaction;
    /// Line 2 of the text.
    std::string name;
    /// Line 4 of the text.
    std::string comment;
};

class RxnReader
{
public:
    /// Connection-table versions of readRxnComponent.
    enum Version : int
    {
        V2000 = 1,
        V3000 = 2,
    };

    /// The whole stream as one RXN. Lines end at line feeds only, so a text with carriage
    /// returns is refused. On failure the result is empty and errorMessage() tells why.
    RxnReadResult readRxn(std::istream& input);
    /// The file read as text; a carriage return before a line feed is dropped.
    RxnReadResult readRxnFile(const std::filesystem::path& path);
    /// The component starting at the cursor, which moves past it; empty on failure.
    SubstructureSearchQueryPtr readRxnComponent(const std::vector<std::string>& lines,
                                                std::size_t& cursor, int version);

    /// Text of the last failure; empty after a success.
    const std::string& errorMessage() const { return m_errorMessage; }

private:
    RxnReadResult readLines(const std::vector<std::string>& lines);

    std::string m_errorMessage;
};

/// With all whitespace removed, the line contains "ENDREACTANT" or "ENDPRODUCT".
bool isRxnComponentEnd(const std::string& line);
