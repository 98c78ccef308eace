/*
 * Tests a search field that filters a proxy model as its text changes and emits textEdited for
 * each change. A test hands the proxy to the widget with setModel, changes the text of the line
 * edit and reads the remaining rows with shown(). Whether "*" is a wildcard comes from a setting
 * that the widget reads at each text change, so setWildcard must run before the text is set. The
 * fixture keeps that setting in a temporary folder under an organization name of its own.
 */
#include "utilsqt/TextFilterWidget.h"

#include "TestApplication.h"

#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

std::string text(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

// Lives outside the fixture because a Qt message handler is a plain function pointer and cannot
// carry state.
QStringList warnings;

void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        warnings.append(message);
}

/// A list behind a proxy model, filtered by the widget; the wildcard setting lives in a
/// temporary settings folder.
class TextFilterWidgetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { utilsqttest::ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(settingsFolder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        previousOrganization = QCoreApplication::organizationName();
        // The QSettings object in setWildcard is built without arguments and takes its location
        // from this name.
        QCoreApplication::setOrganizationName(QStringLiteral("VarnexFilterTest"));
        entries.setStringList({"Carbon", "Chlorine", "nitric", "acetic acid", "C(=O)O", "Benzene",
                               "a.b", "axb", "a*b", "NaCl"});
        proxy.setSourceModel(&entries);
        // The line edit is reached by its object name; the widget owns it, so the fixture must not
        // delete it.
        edit = widget.findChild<QLineEdit*>(QStringLiteral("searchEdit"));
        ASSERT_NE(edit, nullptr);
    }

    void TearDown() override
    {
        // Must come before the old name is restored, or the key would be removed from the settings
        // of that other organization.
        setWildcard(std::nullopt);
        QCoreApplication::setOrganizationName(previousOrganization);
    }

    // No value removes the key, a state of its own: the cases below show that an absent setting
    // acts like true.
    static void setWildcard(std::optional<bool> value)
    {
        QSettings settings;
        if (value)
            settings.setValue(QStringLiteral("General/wildcard"), *value);
        else
            settings.remove(QStringLiteral("General/wildcard"));
        settings.sync();
    }

    QStringList shown() const
    {
        QStringList rows;
        for (int row = 0; row < proxy.rowCount(); ++row)
            rows.append(proxy.index(row, 0).data().toString());
        return rows;
    }

    QTemporaryDir settingsFolder;
    QString previousOrganization;
    QStringListModel entries;
    QSortFilterProxyModel proxy;
    // Declared after the proxy and therefore destroyed before it.
    TextFilterWidget widget;
    QLineEdit* edit = nullptr;
};

} // namespace

TEST_F(TextFilterWidgetTest, BuildsItsForm)
{
    EXPECT_EQ(widget.objectName(), "TextFilterWidget");
    EXPECT_EQ(widget.size(), QSize(400, 30));
    EXPECT_EQ(widget.windowTitle(), "Form");
    EXPECT_EQ(edit->placeholderText(), "Search...");
    EXPECT_TRUE(edit->isClearButtonEnabled());
    auto* vertical = widget.findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->contentsMargins(), QMargins(0, 0, 0, 0));
    auto* horizontal = widget.findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout"));
    ASSERT_NE(horizontal, nullptr);
    // indexOf gives -1 for a widget that is not in the layout.
    EXPECT_GE(horizontal->indexOf(edit), 0);
    EXPECT_EQ(widget.model(), nullptr);
    EXPECT_EQ(widget.patternOptions(), QRegularExpression::CaseInsensitiveOption);
}

TEST_F(TextFilterWidgetTest, WithoutAModelOnlyEmits)
{
    QSignalSpy edited(&widget, &TextFilterWidget::textEdited);
    edit->setText(QStringLiteral("C("));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toString(), "C(");
    // The proxy was never handed to the widget, so all ten entries stay visible.
    EXPECT_EQ(proxy.rowCount(), entries.rowCount());
}

TEST_F(TextFilterWidgetTest, FiltersByWildcardOrLiteralText)
{
    struct Case
    {
        std::optional<bool> wildcard;
        QString text;
        QStringList expected;
    };
    const QStringList all = entries.stringList();
    // With wildcards on, "*" stands for any run of characters and a dot still matches any one
    // character, so "a.b" finds Carbon through its "arb". With wildcards off both are literal, and
    // "a.b" finds only itself. A match may start anywhere in the entry and ignores letter case.
    const Case cases[] = {
        {std::nullopt, "c*n", {"Carbon", "Chlorine"}},
        {true, "C*N", {"Carbon", "Chlorine"}},
        {std::nullopt, "carbon", {"Carbon"}},
        {true, "a.b", {"Carbon", "a.b", "axb", "a*b"}},
        {false, "a.b", {"a.b"}},
        {false, "a*b", {"a*b"}},
        {false, "c(", {"C(=O)O"}},
        {true, "", all},
        {false, "", all},
        // Texts that are no valid expression are taken literally, "*" still a wildcard.
        {true, "C(", {"C(=O)O"}},
        {std::nullopt, "c(*o", {"C(=O)O"}},
        {true, "[", {}},
        {true, "a\\", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "wildcard " << (c.wildcard ? (*c.wildcard ? "true" : "false") : "absent")
                     << " text " << c.text.toStdString());
        setWildcard(c.wildcard);
        widget.setModel(&proxy);
        // A line edit signals only real changes, and neighbouring cases can share a text, such as
        // "a.b" with the setting on and then off. The filler makes the next setText a change each
        // time.
        edit->setText(QStringLiteral("something else"));
        warnings.clear();
        // Qt logs a warning when an invalid expression is used for matching, so the handler is in
        // place just for the change under test.
        const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
        edit->setText(c.text);
        qInstallMessageHandler(previous);
        EXPECT_EQ(text(shown()), text(c.expected));
        EXPECT_TRUE(warnings.isEmpty()) << text(warnings);
        EXPECT_TRUE(proxy.filterRegularExpression().isValid());
        EXPECT_TRUE(proxy.filterRegularExpression().patternOptions().testFlag(
            QRegularExpression::CaseInsensitiveOption));
    }
}

TEST_F(TextFilterWidgetTest, EveryChangeFiltersAndEmits)
{
    widget.setModel(&proxy);
    QSignalSpy edited(&widget, &TextFilterWidget::textEdited);
    edit->setText(QStringLiteral("a.b"));
    EXPECT_EQ(text(shown()), "Carbon | a.b | axb | a*b");

    // The setting is read anew at the next change.
    setWildcard(false);
    // Writing the setting does not filter again by itself: the four rows of the wildcard match are
    // still shown.
    EXPECT_EQ(proxy.rowCount(), 4);
    // The detour through a shorter text is needed because setting "a.b" again would be no change
    // and the new setting would go unread.
    edit->setText(QStringLiteral("a."));
    edit->setText(QStringLiteral("a.b"));
    EXPECT_EQ(text(shown()), "a.b");

    edit->clear();
    EXPECT_EQ(proxy.rowCount(), entries.rowCount());
    EXPECT_TRUE(proxy.filterRegularExpression().pattern().isEmpty());
    // One signal for each of the four changes: "a.b", "a.", "a.b" and the cleared text.
    ASSERT_EQ(edited.count(), 4);
    EXPECT_EQ(edited.at(3).at(0).toString(), "");
}
