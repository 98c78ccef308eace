/*
 * Shows the property pages of several data sources one at a time, picked in a combo box. Entry n
 * and page n belong together by position alone, so a source has to enter both, as addSource does.
 * A change of the combo index moves the stack through a direct signal connection, while
 * currentChanged reports the choice to listeners, whether the user or setCurrentSource made it.
 * Names handed to selectItemSlot go to the page on top of the stack.
 */
#include "querybuilder/PropertyStackWidget.h"

#include "querybuilder/PropertySearchWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace CorvaneQuery {

// The pointers own nothing: setupUi puts each widget and layout into the parent chain of the form,
// which deletes them along with itself.
struct PropertyStackForm
{
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label = nullptr;
    QComboBox* sourceComboBox = nullptr;
    QStackedWidget* propertyStack = nullptr;
    QWidget* page = nullptr;
    QWidget* page_2 = nullptr;

    void setupUi(QWidget* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("CorvaneQuery__PropertyStackWidget"));
        form->resize(400, 300);
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        label = new QLabel(form);
        label->setObjectName(QStringLiteral("label"));
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        horizontalLayout->addWidget(label);
        sourceComboBox = new QComboBox(form);
        sourceComboBox->setObjectName(QStringLiteral("sourceComboBox"));
        sourceComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        horizontalLayout->addWidget(sourceComboBox);
        verticalLayout->addLayout(horizontalLayout);
        propertyStack = new QStackedWidget(form);
        propertyStack->setObjectName(QStringLiteral("propertyStack"));
        page = new QWidget();
        page->setObjectName(QStringLiteral("page"));
        propertyStack->addWidget(page);
        page_2 = new QWidget();
        page_2->setObjectName(QStringLiteral("page_2"));
        propertyStack->addWidget(page_2);
        verticalLayout->addWidget(propertyStack);
        form->setWindowTitle(
            QCoreApplication::translate("CorvaneQuery::PropertyStackWidget", "Form"));
        label->setText(
            QCoreApplication::translate("CorvaneQuery::PropertyStackWidget", "Data source:"));
    }
};

PropertyStackWidget::PropertyStackWidget(QWidget* parent)
    : PropertyManager(parent), m_form(std::make_unique<PropertyStackForm>())
{
    m_form->setupUi(this);
    // The placeholder pages leave the stack but stay as hidden children.
    m_form->propertyStack->removeWidget(m_form->page);
    // With the two placeholders left in, the first source would become page 2 while its combo
    // entry is 0, and the shared numbering would break.
    m_form->propertyStack->removeWidget(m_form->page_2);
    m_form->page->hide();
    m_form->page_2->hide();
    // currentIndexChanged comes for changes by the user and by code alike, so the stack follows
    // both.
    connect(m_form->sourceComboBox, &QComboBox::currentIndexChanged, m_form->propertyStack,
            &QStackedWidget::setCurrentIndex);
    // activated comes only when the user picks an entry, even the one already shown; a change made
    // by code has to emit currentChanged itself.
    connect(m_form->sourceComboBox, &QComboBox::activated, this, &PropertyManager::currentChanged);
    finishConstruction();
}

PropertyStackWidget::~PropertyStackWidget() = default;

QComboBox* PropertyStackWidget::sourceComboBox() const
{
    return m_form->sourceComboBox;
}

QStackedWidget* PropertyStackWidget::propertyStack() const
{
    return m_form->propertyStack;
}

QString PropertyStackWidget::currentSourceName() const
{
    return m_form->sourceComboBox->currentText();
}

// Returns false for an unknown name and leaves the selection as it was. With equal names the first
// entry found is taken.
bool PropertyStackWidget::setCurrentSource(const QString& name)
{
    const int entry =
        m_form->sourceComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry < 0)
        return false;
    m_form->sourceComboBox->setCurrentIndex(entry);
    // Sent even if the entry was current before, since the combo box stays silent about activated
    // here.
    emit currentChanged(entry);
    return true;
}

int PropertyStackWidget::currentSourceIndex() const
{
    return m_form->sourceComboBox->currentIndex();
}

// The first addItem makes entry 0 current while the stack is still empty, so the connected
// setCurrentIndex(0) has no effect; addWidget then makes the new page current at 0, and both sides
// agree.
void PropertyStackWidget::addSource(const QString& name, PropertySearchModel* model)
{
    PropertySearchWidget* widget = createSearchWidget(model);
    m_form->sourceComboBox->addItem(name);
    m_form->propertyStack->addWidget(widget);
}

void PropertyStackWidget::selectItemSlot(QString name)
{
    if (PropertySearchWidget* widget = currentSearchWidget())
        widget->selectProperty(name);
}

// Null while no source has been added, because the cast of a null current widget is null; callers
// have to check.
PropertySearchWidget* PropertyStackWidget::currentSearchWidget() const
{
    return qobject_cast<PropertySearchWidget*>(m_form->propertyStack->currentWidget());
}

} // namespace CorvaneQuery
