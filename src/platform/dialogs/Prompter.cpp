/*
 * Keeps one process-wide prompter in a function-local shared pointer that starts as a
 * MessageBoxPrompter; Prompts() hands out a reference to it and SetPrompter swaps it.
 * MessageBoxPrompter turns a Prompt button set into QMessageBox standard buttons and the pressed
 * button back into a Prompt answer, or, with no screen, writes one stderr line and returns
 * DefaultAnswer. ScriptedPrompter records every ask and replies from a queue.
 * ScopedScriptedPrompter installs one in its constructor and puts a fresh MessageBoxPrompter back
 * in its destructor.
 */
#include "Prompter.h"
#include "Screen.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>

namespace {
std::shared_ptr<Prompter> &slot()
{
    // Created on the first call, so the first Prompts() or SetPrompter builds the message-box
    // prompter.
    static std::shared_ptr<Prompter> prompter = std::make_shared<MessageBoxPrompter>();
    return prompter;
}

QMessageBox::Icon boxIcon(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Error: return QMessageBox::Critical;
    case Prompt::Question: return QMessageBox::Question;
    case Prompt::Warning: return QMessageBox::Warning;
    case Prompt::Information: return QMessageBox::Information;
    // NoIcon and any value outside the four named icons show no icon.
    default: return QMessageBox::NoIcon;
    }
}
} // namespace

int DefaultAnswer(Prompt::Buttons buttons)
{
    // NoOnly answers IdNo, Ok and OkCancel answer IdOk, and every other set, e.g. YesNoCancel or
    // YesCancel, answers IdYes.
    if (buttons == Prompt::NoOnly)
        return Prompt::IdNo;
    return buttons == Prompt::Ok || buttons == Prompt::OkCancel ? Prompt::IdOk : Prompt::IdYes;
}

void WriteUnshownQuestion(const char *kind, const QString &caption, const QString &text)
{
    // Built as UTF-8 bytes and written raw, then flushed, so the whole line reaches standard error
    // before the caller goes on.
    const QByteArray line = QByteArray(kind) + ": " + caption.toUtf8() + ": " + text.toUtf8() + "\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

int MessageBoxPrompter::ask(const QString &text, const QString &caption, Prompt::Icon icon, Prompt::Buttons buttons)
{
    if (ScreenIsAbsent()) {
        WriteUnshownQuestion("message box", caption, text);
        return DefaultAnswer(buttons);
    }
    // Made with no buttons; the switch below adds the ones the Buttons value names.
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    switch (buttons) {
    case Prompt::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Prompt::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Prompt::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case Prompt::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Prompt::NoOnly: box.setStandardButtons(QMessageBox::No); break;
    case Prompt::YesCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return Prompt::IdOk;
    case QMessageBox::Yes: return Prompt::IdYes;
    case QMessageBox::No: return Prompt::IdNo;
    // Any other result, Cancel among them, reads as IdCancel.
    default: return Prompt::IdCancel;
    }
}

int ScriptedPrompter::ask(const QString &text, const QString &caption, Prompt::Icon icon, Prompt::Buttons buttons)
{
    // Recorded before answering, so asks that fall back to the default answer also appear in
    // shown() and texts().
    m_shown.append({text, caption, icon, buttons});
    if (!m_answers.empty()) {
        // Answers are used first in, first out, and are not checked against the box's buttons.
        const int reply = m_answers.front();
        m_answers.pop_front();
        return reply;
    }
    return DefaultAnswer(buttons);
}

QStringList ScriptedPrompter::texts() const
{
    QStringList all;
    for (const auto &s : m_shown)
        all << s.text;
    return all;
}

Prompter &Prompts() { return *slot(); }

void SetPrompter(std::shared_ptr<Prompter> prompter)
{
    // A null argument installs a new MessageBoxPrompter, so Prompts() always has a prompter to
    // return.
    slot() = prompter ? std::move(prompter) : std::make_shared<MessageBoxPrompter>();
}

ScopedScriptedPrompter::ScopedScriptedPrompter() : m_prompter(std::make_shared<ScriptedPrompter>())
{
    SetPrompter(m_prompter);
}

// Puts back a new MessageBoxPrompter, not whatever prompter was installed before this object.
ScopedScriptedPrompter::~ScopedScriptedPrompter() { SetPrompter(nullptr); }
