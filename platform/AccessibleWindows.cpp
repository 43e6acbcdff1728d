#include "platform/AccessibleWindows.h"

#include "platform/AlertMessageView.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QMessageBox>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* RoleProperty = "pathwardenWindowRole";

/// A popup named by its label, its choice as its value: on Linux Qt 6.4 names a combo box by its
/// current choice, so a screen reader would read "Created" for the Trigger popup.
class NamedComboBox final : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* comboBox)
        : QAccessibleWidget(comboBox, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const auto* comboBox = static_cast<const QComboBox*>(widget());
        if (kind == QAccessible::Name) {
            return comboBox->accessibleName();
        }
        if (kind == QAccessible::Value) {
            return comboBox->currentText();
        }
        return QAccessibleWidget::text(kind);
    }
};

/// A dialog's message read as the label it looks like, named by its exact text: Qt would offer
/// it as an unnamed editable text.
class MessageLabel final : public QAccessibleWidget {
public:
    explicit MessageLabel(AlertMessageView* view)
        : QAccessibleWidget(view, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<const AlertMessageView*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* windowInterface(const QString& className, QObject* object)
{
    if (auto* view = qobject_cast<AlertMessageView*>(object)) {
        return new MessageLabel(view);
    }
    if (auto* comboBox = qobject_cast<QComboBox*>(object); comboBox && !comboBox->accessibleName().isEmpty()) {
        return new NamedComboBox(comboBox);
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow()) {
        return nullptr;
    }
    if (qobject_cast<QMessageBox*>(widget)) {
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
    }
    const QVariant role = widget->property(RoleProperty);
    if (!role.isValid()) {
        return nullptr;
    }
    Q_UNUSED(className)
    return new QAccessibleWidget(widget, static_cast<WindowRole>(role.toInt()) == WindowRole::Frame
                                             ? QAccessible::Window
                                             : QAccessible::Dialog);
}

} // namespace

void setAccessibleWindowRole(QWidget& window, WindowRole role)
{
    window.setProperty(RoleProperty, static_cast<int>(role));
}

void installAccessibleWindows()
{
    QAccessible::installFactory(windowInterface);
}
