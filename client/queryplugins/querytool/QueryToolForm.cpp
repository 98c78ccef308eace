/*
 * Builds the widget tree of the query window and sets its texts. setupUi works from the outer
 * splitter inwards, then calls retranslateUi and connects slots by name, so the form's pointers
 * are usable only once it has run. The left pane holds the property area above two rows of
 * buttons, the right pane the check box, the notes and OK/Cancel. Qt's parent chain makes the
 * dialog the owner of the widgets, so the form keeps plain pointers and deletes nothing.
 */
#include "querytool/QueryToolForm.h"

#include "querytool/OkCancelButtons.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Hands back the same pointer with its own type, so that creating, naming and storing an object
// fit in one statement.
template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The form is no QObject and has no tr(), so the translation context is given by hand. Without a
// matching translation Qt returns the English text itself.
QString formText(const char* text)
{
    return QCoreApplication::translate("querytoolui", text);
}

} // namespace

void QueryToolForm::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("querytoolui"));
    dialog->resize(1010, 587);

    verticalLayout_2 = named(new QVBoxLayout(dialog), "verticalLayout_2");
    hSplitter = named(new QSplitter(Qt::Horizontal, dialog), "hSplitter");
    hSplitter->setHandleWidth(6);

    lhWidget = named(new QWidget(hSplitter), "lhWidget");
    lhWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_3 = named(new QVBoxLayout(lhWidget), "verticalLayout_3");
    // The order is left, top, right, bottom. With the 2 on the right pane's left edge and the 6
    // pixel handle, the contents of the panes sit 2 + 6 + 2 = 10 pixels apart.
    verticalLayout_3->setContentsMargins(0, 0, 2, 0);
    vSplitter = named(new QSplitter(Qt::Vertical, lhWidget), "vSplitter");
    // Left empty by this form: it only reserves the upper part of the left pane.
    propertyWidget = named(new QWidget(vSplitter), "propertyWidget");
    vSplitter->addWidget(propertyWidget);
    saveWidget = named(new QWidget(vSplitter), "saveWidget");
    verticalLayout = named(new QVBoxLayout(saveWidget), "verticalLayout");

    aggLayout = named(new QHBoxLayout(), "aggLayout");
    aggLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    hideButton = createPushButton(saveWidget, "hideButton", {}, {});
    aggLayout->addWidget(hideButton);
    selectAllButton_ = createPushButton(saveWidget, "selectAllButton_", {}, {});
    aggLayout->addWidget(selectAllButton_);
    clearButton = createPushButton(saveWidget, "clearButton", {}, {});
    aggLayout->addWidget(clearButton);
    verticalLayout->addLayout(aggLayout);

    horizontalLayout_2 = named(new QHBoxLayout(), "horizontalLayout_2");
    openButton = createPushButton(saveWidget, "openButton", {}, {});
    horizontalLayout_2->addWidget(openButton);
    saveButton = createPushButton(saveWidget, "saveButton", {}, {});
    horizontalLayout_2->addWidget(saveButton);
    deleteButton = createPushButton(saveWidget, "deleteButton", {}, {});
    horizontalLayout_2->addWidget(deleteButton);
    // The stretch keeps the file buttons at the left and pushes the connection and preview buttons
    // to the right edge.
    horizontalLayout_2->addItem(
        new QSpacerItem(13, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    testConnectionButton = createPushButton(saveWidget, "testConnectionButton", {}, {});
    horizontalLayout_2->addWidget(testConnectionButton);
    previewButton = createPushButton(saveWidget, "previewButton", {}, {});
    horizontalLayout_2->addWidget(previewButton);
    verticalLayout->addLayout(horizontalLayout_2);
    vSplitter->addWidget(saveWidget);
    verticalLayout_3->addWidget(vSplitter);
    // The splitter already took this pane in when it was constructed as its child; adding it again
    // only settles its place, ahead of the right pane.
    hSplitter->addWidget(lhWidget);

    layoutWidget = named(new QWidget(hSplitter), "layoutWidget");
    rhLayout = named(new QVBoxLayout(layoutWidget), "rhLayout");
    rhLayout->setContentsMargins(2, 0, 0, 0);
    telvaraValuesCheckBox = named(new QCheckBox(layoutWidget), "telvaraValuesCheckBox");
    rhLayout->addWidget(telvaraValuesCheckBox);
    label = named(new QLabel(layoutWidget), "label");
    rhLayout->addWidget(label);
    notesEdit = named(new QPlainTextEdit(layoutWidget), "notesEdit");
    notesEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    notesEdit->setMaximumHeight(80);
    rhLayout->addWidget(notesEdit);
    // accept() is virtual, so OK reaches QueryTool::accept.
    buttonBox = createOkCancelButtons(dialog);
    rhLayout->addWidget(buttonBox);
    hSplitter->addWidget(layoutWidget);
    verticalLayout_2->addWidget(hSplitter);

    retranslateUi(dialog);
    // Links slots to widgets by object name, so it runs after the names are set: a click on
    // testConnectionButton reaches QueryTool::on_testConnectionButton_clicked. Changing that
    // object name would break the link without a build error.
    QMetaObject::connectSlotsByName(dialog);
}

// Sets texts only, so it can run again after a language change, but it needs the widgets setupUi
// created.
void QueryToolForm::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(formText("Varnex"));
    hideButton->setToolTip(formText("Show only selected fields"));
    hideButton->setText(formText("Show Selected"));
    selectAllButton_->setToolTip(formText("Select all fields"));
    selectAllButton_->setText(formText("Select &All"));
    clearButton->setToolTip(formText("Clear the current query"));
    clearButton->setText(formText("Clear"));
    openButton->setToolTip(formText("Open a saved query from a file"));
    openButton->setText(formText("Import"));
    saveButton->setToolTip(formText("Save the current query to a file"));
    saveButton->setText(formText("Save"));
    deleteButton->setToolTip(formText("Delete the selected query file"));
    deleteButton->setText(formText("Delete"));
    testConnectionButton->setText(formText("Test Connection"));
    previewButton->setToolTip(formText("Run the current query and preview the results"));
    previewButton->setText(formText("Preview"));
    telvaraValuesCheckBox->setText(formText("Search Telvara values"));
    label->setText(formText("Notes:"));
    notesEdit->setPlaceholderText(formText("Add notes to describe your query"));
}
