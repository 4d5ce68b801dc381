#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class PasteStackController;

// What the paste stack's heads-up window shows, and its three buttons.
//
// Texts are looked up in the current interface language at every read; retranslate() tells
// the view to read them again after the language changed. Reads the stack at the moment of
// each read or button press and announces every change of the stack with changed().
//
// Main thread only. The controller is not owned and must outlive the model.
class PasteStackHUDModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY changed)
    Q_PROPERTY(QString preview READ preview NOTIFY changed)
    Q_PROPERTY(QString counter READ counter NOTIFY changed)
    Q_PROPERTY(QStringList dots READ dots NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(QString backHelp READ backHelp NOTIFY changed)
    Q_PROPERTY(QString skipHelp READ skipHelp NOTIFY changed)
    Q_PROPERTY(QString cancelHelp READ cancelHelp NOTIFY changed)

public:
    // Longest preview of the next clip, in characters.
    static constexpr qsizetype kPreviewLength = 46;
    // Stacks longer than this show no progress dots.
    static constexpr qsizetype kMaxDots = 12;

    explicit PasteStackHUDModel(PasteStackController& stack, QObject* parent = nullptr);

    // "Als Nächstes:"
    QString nextLabel() const;
    // The first kPreviewLength characters of the next clip's title; "–" when no stack runs.
    QString preview() const;
    // "Strg+V fügt ein · <position + 1> von <number of clips>"
    QString counter() const;
    // One entry per clip while the stack holds at most kMaxDots clips, otherwise none:
    // "done" for clips before the position, "current" for the clip at it, "pending" after it.
    QStringList dots() const;
    // The back button is enabled: the stack is past its first clip.
    bool canGoBack() const;
    QString backHelp() const;
    QString skipHelp() const;
    QString cancelHelp() const;

    Q_INVOKABLE void back();
    Q_INVOKABLE void skip();
    Q_INVOKABLE void cancel();

public slots:
    // Announces a change so that every text is read again (after a change of language).
    void retranslate();

signals:
    void changed();

private:
    PasteStackController& m_stack;
};
