/*
 * Turns JSON files of grouped SMARTS patterns into trees of SmartsHierarchyTreeItem.
 * smartsHierarchyFiles lists the candidates in a folder; readSmartsHierarchyFile reads one, checks
 * that its top node is a group and lets readChildren fill it. A file that fails these checks gives
 * null and a logged warning, while a node of unknown type inside a usable file is skipped with all
 * it contains.
 */
#include "querybuilder/SmartsHierarchyFile.h"

#include "smarts/SmartsReader.h"

#include "query/SubstructureSearchQuery.h"
#include "utilsqt/HostSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <exception>
#include <utility>
#include <vector>

namespace {

using Item = SmartsHierarchyTreeItem;

QJsonObject propertiesOf(const QJsonValue& node)
{
    return node.toObject().value(QLatin1String("properties")).toObject();
}

// A missing or non-text member gives an empty string, so a node without a Type matches neither
// kind in readChildren.
QString stringMember(const QJsonObject& properties, const char* name)
{
    return properties.value(QLatin1String(name)).toString();
}

/// Reads the "Children" arrays below the top group. Groups are filled before they are appended
/// to their parent; the work list keeps deep files off the call stack.
void readChildren(Item& top, const QJsonObject& topProperties, const QByteArray& pathText)
{
    // A group whose children are still being read. The item lives on the heap, so group stays
    // valid when the vector moves its entries or owned is moved out.
    struct Pending
    {
        QJsonArray children;
        qsizetype next = 0;
        Item* group = nullptr;
        std::unique_ptr<Item> owned; // empty for the top group
    };
    std::vector<Pending> stack;
    const QJsonValue topChildren = topProperties.value(QLatin1String("Children"));
    if (!topChildren.isArray())
        return;
    stack.push_back({topChildren.toArray(), 0, &top, nullptr});
    while (!stack.empty()) {
        // This reference is invalid once the stack grows or shrinks, so nothing may use it after a
        // push or pop in the same round.
        Pending& current = stack.back();
        if (current.next == current.children.size()) {
            // Ownership is taken out before the pop destroys the entry. The entry then on top is
            // the parent's; for the top group finished is empty, so back() is not called on the
            // empty stack.
            std::unique_ptr<Item> finished = std::move(current.owned);
            stack.pop_back();
            if (finished)
                stack.back().group->appendChild(std::move(finished));
            continue;
        }
        // The position moves on before a nested group is pushed, so the parent resumes behind it.
        // Children A, G (holding B) and C are appended as A, B into G, G, then C, which keeps the
        // file's order.
        const QJsonObject properties = propertiesOf(current.children.at(current.next++));
        const QString name = stringMember(properties, "Name");
        const QString type = stringMember(properties, "Type");
        if (type == QLatin1String("Smart")) {
            const QString smarts = stringMember(properties, "Smart");
            // Kept, so that stored criteria still find the entry by name.
            if (!parseSmartsQuery(smarts.toStdString()))
                qWarning("Entry %s in JSON file %s has an invalid SMARTS pattern: %s",
                         name.toUtf8().constData(), pathText.constData(),
                         smarts.toUtf8().constData());
            current.group->appendChild(Item::makeSmart(name, smarts));
        } else if (type == QLatin1String("Group")) {
            auto group = std::make_unique<Item>(name, Item::Group);
            const QJsonValue children = properties.value(QLatin1String("Children"));
            if (children.isArray()) {
                Item* groupItem = group.get();
                stack.push_back({children.toArray(), 0, groupItem, std::move(group)});
            } else {
                current.group->appendChild(std::move(group));
            }
        }
    }
}

} // namespace

QStringList smartsHierarchyFiles(const QString& folder)
{
    QString path = folder;
    if (path.isEmpty())
        path = hostSetting(QLatin1String(smartsHierarchyFolderKey)).toString();
    // An empty setting means no hierarchy rather than the process's current folder.
    if (path.isEmpty())
        return {};
    // The filter ignores case, so a.JSON matches too, and a folder that does not exist gives an
    // empty list. Being unsorted, the order is nothing to rely on.
    const QStringList names = QDir(path).entryList({QStringLiteral("*.json")},
                                                   QDir::Files | QDir::Readable, QDir::Unsorted);
    QStringList files;
    for (const QString& name : names)
        files.append(path + QLatin1Char('/') + name);
    return files;
}

std::unique_ptr<SmartsHierarchyTreeItem> readSmartsHierarchyFile(const QString& path)
{
    const QByteArray pathText = path.toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Couldn't open smarts JSON file %s.", pathText.constData());
        return nullptr;
    }
    try {
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        // Text that is not valid JSON gives a null document and ends here too, with the same
        // warning.
        if (!document.isObject()) {
            qWarning("Top level node in JSON file %s is not a an object.", pathText.constData());
            return nullptr;
        }
        const QJsonObject properties =
            document.object().value(QLatin1String("properties")).toObject();
        if (stringMember(properties, "Type") != QLatin1String("Group")) {
            qWarning("Top level node in JSON file %s is not a Group type.", pathText.constData());
            return nullptr;
        }
        auto top = std::make_unique<Item>(stringMember(properties, "Name"), Item::Group);
        readChildren(*top, properties, pathText);
        return top;
    } catch (const std::exception& error) {
        qWarning("Exception encountered whilst processing Smarts data from the JSON file %s. "
                 "Exception is %s",
                 pathText.constData(), error.what());
        return nullptr;
    }
}
