/*
 * Shows modal message boxes through one shared hook slot. Each public call builds a
 * MessageBoxRecord and passes it to Show. When a hook is set, Show hands the record to the hook.
 * Otherwise Show builds a plain-text QMessageBox whose single button is both default and escape,
 * centres it on the primary screen and runs it modally. DisplayedLines changes only the text that
 * is shown.
 */
#include "Dialogs.h"

#include "Text.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace platform {
namespace {

// A function-local static is created on first use, so SetMessageBoxHook and Show share one slot
// whatever order statics start in.
MessageBoxHook &Hook() {
    static MessageBoxHook hook;
    return hook;
}

void Show(const MessageBoxRecord &record) {
    if (Hook()) {
        Hook()(record);
        return;
    }
    QMessageBox box(record.icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::Warning,
                    ToDisplay(record.caption), ToDisplay(DisplayedLines(record.text)),
                    QMessageBox::NoButton);
    // Plain text makes characters that look like markup show exactly as written.
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(ToDisplay(record.button), QMessageBox::AcceptRole);
    // With the one button as both default and escape, Enter and Esc each dismiss the box.
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Left alone, the box would place itself by a size it has before its
    // layout is done; the size it will show at is known once it is adjusted.
    box.adjustSize();
    // Example: a 1920x1080 screen at the origin and a 400x150 box give the position (760, 465).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    box.move(screen.x() + (screen.width() - box.width()) / 2,
             screen.y() + (screen.height() - box.height()) / 2);
    box.exec();
}

} // namespace

std::string DisplayedLines(const std::string &text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Example: "a\r\nb\rc" becomes "a\nb\nc". The LF that follows a CR is skipped so the pair
        // breaks only one line.
        if (text[i] == '\r') {
            lines += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += text[i];
        }
    }
    return lines;
}

void ShowMessageBox(const std::string &text, const std::string &caption) {
    Show({caption, text, BoxIcon::Error, "OK"});
}

void ShowErrorBox(const std::string &text) {
    ShowMessageBox(text, "Error");
}

void ShowWarningDialog(const std::string &text) {
    Show({"Warning", text, BoxIcon::Warning, "OK"});
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

} // namespace platform
