/*
 * Joins the lines of data item values with line feeds and reads a record's 2D or 3D code from its
 * second header line.
 */
#include "molfiles/MolfileRecord.h"

void SdDataItem::appendLine(const std::string& line)
{
    if (value.empty()) {
        value = line;
    } else {
        value += '\n';
        value += line;
    }
}

int MolfileRecord::dimension() const
{
    if (m_headerLine2.size() <= 20)
        return 0;
    switch (m_headerLine2[20]) {
    case '3':
        return 2;
    case '2':
        return 1;
    default:
        return 0;
    }
}

void MolfileRecord::clear()
{
    *this = MolfileRecord();
}
