#pragma once

// A temporary folder of SMARTS hierarchy files that the settings of the running application
// point at while the fixture lives.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace hierarchytest {

class HierarchyFolder
{
public:
    HierarchyFolder()
    {
        m_previousOrganization = QCoreApplication::organizationName();
        m_previousApplication = QCoreApplication::applicationName();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QCoreApplication::setOrganizationName(QStringLiteral("VarnexHierarchyTest"));
        QCoreApplication::setApplicationName(QStringLiteral("HierarchyTest"));
        QSettings().setValue(QStringLiteral("varnex/smarts_json_path"), m_files.path());
    }
    ~HierarchyFolder()
    {
        QSettings().clear();
        QCoreApplication::setOrganizationName(m_previousOrganization);
        QCoreApplication::setApplicationName(m_previousApplication);
    }
    HierarchyFolder(const HierarchyFolder&) = delete;
    HierarchyFolder& operator=(const HierarchyFolder&) = delete;

    QString path() const { return m_files.path(); }
    /// Writes the file into the folder; its full path.
    QString write(const QString& name, const QByteArray& contents) const
    {
        const QString filePath = m_files.filePath(name);
        QFile file(filePath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
        return filePath;
    }
    /// Points the settings at another folder (an empty text: no folder).
    void pointAt(const QString& folder) const
    {
        QSettings().setValue(QStringLiteral("varnex/smarts_json_path"), folder);
    }

private:
    QTemporaryDir m_settings;
    QTemporaryDir m_files;
    QString m_previousOrganization;
    QString m_previousApplication;
};

/// A small hierarchy: "Functional groups" with "Acids" (Carboxylic acid, Sulfonic acid) and
/// "Amines" (Primary amine, Secondary amine), then the entry "Nitrile".
inline QByteArray sampleHierarchy(const QByteArray& topName = "Functional groups")
{
    return R"({"properties": {"Name": ")" + topName + R"(", "Type": "Group", "Children": [
  {"properties": {"Name": "Acids", "Type": "Group", "Children": [
    {"properties": {"Name": "Carboxylic acid", "Type": "Smart", "Smart": "C(=O)[OX2H1]"}},
    {"properties": {"Name": "Sulfonic acid", "Type": "Smart", "Smart": "S(=O)(=O)[OX2H1]"}}]}},
  {"properties": {"Name": "Amines", "Type": "Group", "Children": [
    {"properties": {"Name": "Primary amine", "Type": "Smart", "Smart": "[NX3;H2][#6]"}},
    {"properties": {"Name": "Secondary amine", "Type": "Smart", "Smart": "[NX3;H1]([#6])[#6]"}}]}},
  {"properties": {"Name": "Nitrile", "Type": "Smart", "Smart": "C#N"}}]}})";
}

} // namespace hierarchytest
