#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The desktop's clipboard (on X11 the CLIPBOARD selection; PRIMARY is its primarySelection()).
//
// Content is always copied out as a whole: the program that owns the clipboard may exit right
// after a copy, and the clipboard is then empty. Formats are MIME type names; the names below
// are the ones the program reads and writes. Other formats (another program's private types,
// the marker of the program's own writes) pass through under their own names.
//
// Two ways to read: read() waits for the owner's answer, readBounded() does not and takes no
// format larger than the caller's limit, so that a copy of any size never stalls the caller or
// fills its memory.
//
// A change can be waited for by polling changeCount() or by a change handler, which hears of it
// at once; a notice may come late or be lost, so a handler's owner polls as well.
//
// Used on the main thread only.
class Clipboard {
public:
    // Who held the clipboard for one copy: the owner and the moment it took the clipboard (on
    // X11 the owner's window and the server time of its taking the selection). A program that
    // copies again, or a later program that gets the same window, is another ownership.
    struct Ownership {
        quint64 owner = 0;
        quint64 takenAt = 0;

        bool operator==(const Ownership& other) const = default;
    };

    // The bytes of a format made only when a reader first asks for them, then kept: for content
    // this program writes whose formats are costly to make and are mostly not asked for (a file
    // list of 100,000 files in every form a reader may want). Shared by the copies of a Content.
    class DataOnDemand {
    public:
        explicit DataOnDemand(std::function<QByteArray()> make) : m_make(std::move(make)) {}
        // Made on the first call.
        const QByteArray& bytes() const;
        bool isMade() const { return m_bytes.has_value(); }

    private:
        mutable std::function<QByteArray()> m_make;
        mutable std::optional<QByteArray> m_bytes;
    };

    // Everything the clipboard offered at one moment. On X11 the clipboard holds one item, so a
    // Content is that item.
    struct Content {
        // Every offered format, in the owner's order, no repeats. A format can be offered and
        // still have no data (the owner did not answer, or the data was empty).
        QStringList types;
        // The data of the formats that could be read; its keys are a subset of `types`.
        QHash<QString, QByteArray> data;
        // Formats a bounded read left without data because theirs was larger than its limit;
        // a subset of `types`. Always empty after read().
        QStringList overLimitTypes;
        // Formats whose data is made when dataFor() first asks for it (a subset of `types`, none
        // of them in `data`), each with the most bytes it may have (none: no limit). Only this
        // program's own content has them: write() takes them, and a read of what this program
        // wrote gives them back unmade. A bounded read keeps them unmade under its limit; one
        // that turns out larger has no data (it is not listed in overLimitTypes).
        struct OnDemand {
            std::shared_ptr<const DataOnDemand> source;
            std::optional<qint64> limit;

            bool operator==(const OnDemand& other) const = default;
        };
        QHash<QString, OnDemand> onDemand;
        // Which copy a bounded read found: every change of the clipboard's owner (a program
        // copying, this one writing, the owner leaving) brings a new number, so two reads with
        // the same number read one and the same copy. None where the clipboard cannot tell,
        // after read(), and for a read that new copies kept overtaking.
        std::optional<quint64> copyNumber;
        // Whose copy a bounded read found (the ownership its copy number stands for). None where
        // the clipboard cannot tell, after read(), for this program's own content and for an
        // unnumbered read.
        std::optional<Ownership> ownership;

        bool isEmpty() const { return types.isEmpty(); }
        bool hasType(const QString& type) const { return types.contains(type); }
        // The data under `type`; none when the format is not offered or could not be read.
        // Makes the data of a format on demand.
        std::optional<QByteArray> dataFor(const QString& type) const;
        // Stores `bytes` under `type`, adding the type at the end when it is new.
        void setData(const QString& type, const QByteArray& bytes);
        // Offers `type` with the data `make` gives when first asked for (see onDemand), adding
        // the type at the end when it is new. Empty data counts as none.
        void setDataOnDemand(const QString& type, std::function<QByteArray()> make);
        // Whether `type` has data or data on demand.
        bool hasDataFor(const QString& type) const {
            return data.contains(type) || onDemand.contains(type);
        }
        // The plain text: the UTF-8 text format, else "text/plain", decoded as UTF-8; none when
        // neither has data.
        std::optional<QString> plainText() const;

        // Equal when they offer the same formats and data; the copy they came from is no part
        // of the content.
        bool operator==(const Content& other) const {
            return types == other.types && data == other.data &&
                   overLimitTypes == other.overLimitTypes && onDemand == other.onDemand;
        }
    };

    // MIME names of the formats the program understands.
    static constexpr char kPlainTextUtf8Type[] = "text/plain;charset=utf-8";
    static constexpr char kPlainTextType[] = "text/plain";
    static constexpr char kHtmlType[] = "text/html";
    static constexpr char kRtfType[] = "text/rtf";
    static constexpr char kPngType[] = "image/png";
    static constexpr char kTiffType[] = "image/tiff";
    // Files: RFC 2483 list of URLs, one per line.
    static constexpr char kUriListType[] = "text/uri-list";
    // Files as the GNOME family of file managers copies and pastes them: "copy" or "cut", then
    // one URL a line.
    static constexpr char kGnomeCopiedFilesType[] = "x-special/gnome-copied-files";
    // Set by password managers on KDE/X11 for a secret that must not be kept in a history.
    static constexpr char kPasswordManagerHintType[] = "x-kde-passwordManagerHint";

    // The formats a bounded read fetches, each with the most bytes its data may have. Under
    // kAnyOtherFormat: the limit of every format not named.
    using FormatLimits = QHash<QString, qint64>;
    using ReadHandler = std::function<void(Content)>;
    using ChangeHandler = std::function<void()>;
    // Gets the ownership that ended; none when the clipboard cannot tell whose it was.
    using AbandonHandler = std::function<void(std::optional<Ownership> left)>;
    // Not a format: the key of FormatLimits that stands for all formats not named in them.
    static constexpr char kAnyOtherFormat[] = "*/*";

    // The limit `limits` set for `type`; none when they do not take that format.
    static std::optional<qint64> limitFor(const FormatLimits& limits, const QString& type);

    // `content` as a bounded read with `limits` gives it: every type kept; data kept only for
    // formats `limits` take and at most their limit, larger ones listed as over the limit. Data
    // on demand stays unmade, under the lower of its limits.
    static Content boundedCopy(const Content& content, const FormatLimits& limits);

    virtual ~Clipboard();

    // Rises by at least 1 with every change of the clipboard's content, by this program or any
    // other, including the change to "empty" when the owner exits. Starts at 0.
    virtual qint64 changeCount() const = 0;

    // Calls `onChange` on the main thread right after the change count rose: for another
    // program's change as soon as the desktop reports it, for this program's write within
    // write(). One call may stand for several changes. Returns the key that removes it.
    int addChangeHandler(ChangeHandler onChange);
    // The handler under `key` is not called again, also not by a notice under way. An unknown
    // key is ignored.
    void removeChangeHandler(int key);

    // Calls `onAbandoned` on the main thread when the clipboard was left without an owner: the
    // owning program exited (or lost its connection to the desktop), or gave the clipboard up
    // without a new content. Never while an owner holds it: not for a change of owner, nor for
    // a notice that comes after another program took the clipboard. This program giving it up
    // by an empty write() counts as well. Comes beside the change notice of the same change, in
    // either order. `onAbandoned` gets the ownership that ended, as the bounded read of its copy
    // named it, so that a copy can be told from the copies before it: none when the clipboard
    // cannot tell whose it was. Returns the key that removes it (removeAbandonHandler()).
    // Nothing is ever called where the desktop does not tell why an owner left (the default).
    int addAbandonHandler(AbandonHandler onAbandoned);
    void removeAbandonHandler(int key);

    // The current content, copied out at once. Empty when the clipboard is empty.
    virtual Content read() const = 0;

    // The current plain text (Content::plainText()), copied out at once; none when the clipboard
    // holds no text. Fetches only the text formats where the implementation can, so a large
    // image on the clipboard costs nothing here.
    virtual std::optional<QString> readPlainText() const;

    // Reads the current content as boundedCopy() describes without waiting for the owner's
    // answer: `onRead` gets it on the main thread (maybe before this returns), for each call
    // exactly once and in the order of the calls, unless the clipboard is destroyed first. A format over its limit is
    // given up as soon as its data passes the limit, so a read holds little more than the sum
    // of the limits at any moment.
    virtual void readBounded(const FormatLimits& limits, ReadHandler onRead) = 0;

    // Replaces the whole content by `content`. Only formats with data or data on demand are
    // offered; data on demand is made when a reader first asks for its format. An empty
    // `content` clears the clipboard. This program keeps serving the content until another
    // program takes the clipboard.
    virtual void write(const Content& content) = 0;

    // The desktop's other selection as a clipboard of its own, with its own change count: on
    // X11 PRIMARY, the text the user last selected, which a middle click and the Shift+Insert
    // of xterm-like terminals paste. None where the desktop has no such selection (the
    // default). Owned by this clipboard; its own primarySelection() is none.
    virtual Clipboard* primarySelection();

protected:
    // Calls the change handlers in the order they were added; for implementations, after the
    // change count rose. A handler may add or remove handlers.
    void notifyChanged();
    // The same for the abandon handlers, with the ownership that ended; for implementations,
    // once the clipboard has no owner.
    void notifyAbandoned(std::optional<Ownership> left);

private:
    enum class Notice { change, abandon };
    struct Handler {
        int key = 0;
        Notice notice = Notice::change;
        AbandonHandler handler;  // a change handler ignores the ownership
    };
    int addHandler(Notice notice, AbandonHandler handler);
    void notify(Notice notice, std::optional<Ownership> left);

    std::vector<Handler> m_handlers;
    int m_nextHandlerKey = 1;
};
