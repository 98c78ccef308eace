#pragma once

// Property-details texts as the host describes a data source, shared by the tests and the
// filter benchmark.

#include <QString>
#include <QStringList>

namespace propertysamples {

/// A compound registry: identifiers, physical chemistry and assay results in groups.
inline QString registry()
{
    return QStringLiteral(
        "<?xml version=\"1.0\"?>"
        "<properties>"
        "<outline name=\"Identifiers\">"
        "<property type=\"text\">Compound ID</property>"
        "<property type=\"text\" prePopulatedValues=\"Oncology&#9;CNS&#9;Infection\">Project</property>"
        "<property type=\"date\">Registration Date</property>"
        "<property type=\"text\" hidden=\"yes\">Internal Key</property>"
        "</outline>"
        "<outline name=\"Physical Chemistry\">"
        "<property type=\"number\">Molecular Weight</property>"
        "<property type=\"number\">cLogP</property>"
        "<property type=\"number\">TPSA</property>"
        "</outline>"
        "<outline name=\"Assays\">"
        "<outline name=\"Kinase Panel\">"
        "<property type=\"number\">EGFR IC50</property>"
        "<property type=\"number\">ABL1 IC50</property>"
        "</outline>"
        "<property type=\"category\">hERG Flag</property>"
        "</outline>"
        "<property type=\"structure\">Structure</property>"
        "</properties>");
}

/// `groups` groups of `perGroup` numeric properties named "Group g" and "Assay g-p IC50".
inline QString manyProperties(int groups, int perGroup)
{
    QString xml = QStringLiteral("<properties>");
    xml.reserve(groups * perGroup * 64);
    for (int group = 0; group < groups; ++group) {
        xml += QStringLiteral("<outline name=\"Group %1\">").arg(group);
        for (int property = 0; property < perGroup; ++property)
            xml += QStringLiteral("<property type=\"number\">Assay %1-%2 IC50</property>")
                       .arg(group)
                       .arg(property);
        xml += QStringLiteral("</outline>");
    }
    xml += QStringLiteral("</properties>");
    return xml;
}

} // namespace propertysamples
