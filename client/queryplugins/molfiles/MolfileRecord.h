#pragma once

// One molfile or SD record: the molecule, the three header lines and the data items.

#include "chemistry/Molecule.h"

#include <string>
#include <vector>

struct SdDataItem
{
    std::string name;
    /// The lines of a value of several lines, joined by line feeds.
    std::string value;

    /// Assigns the line to an empty value, else appends a line feed and the line.
    void appendLine(const std::string& line);
};

class MolfileRecord
{
public:
    /// Empty when no connection table could be read.
    corvane::MoleculePtr molecule() const { return m_molecule; }
    void setMolecule(const corvane::MoleculePtr& molecule) { m_molecule = molecule; }

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    std::string headerLine2() const { return m_headerLine2; }
    void setHeaderLine2(const std::string& line) { m_headerLine2 = line; }
    const std::string& comment() const { return m_comment; }
    void setComment(const std::string& comment) { m_comment = comment; }

    /// 2 for "3" in column 21 of header line 2, 1 for "2", else 0 (also for a line of 20
    /// characters or fewer).
    int dimension() const;

    std::vector<SdDataItem>& dataItems() { return m_dataItems; }
    const std::vector<SdDataItem>& dataItems() const { return m_dataItems; }

    /// Back to the empty record.
    void clear();

private:
    corvane::MoleculePtr m_molecule;
    std::string m_name;
    std::string m_headerLine2;
    std::string m_comment;
    std::vector<SdDataItem> m_dataItems;
};
