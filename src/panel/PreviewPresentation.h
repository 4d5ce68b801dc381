#pragma once

#include <AppLanguage.h>
#include <ClipItem.h>

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <optional>

// What the preview pane shows of one clip, worked out completely here so that the view only
// draws it: the section for the clip's kind and its texts, the action chips, the footer.
//
// The text section shows at most `characterLimit` characters; when the text is cut, by the
// pane or by its builder (`truncatedFrom`), a notice gives the full count. Numbers, dates and
// sizes are written the interface language's way, whatever the system's locale. Copied HTML is
// rendered, through HtmlSanitizer, only when the text is whole and the data at most
// kMaxRichTextBytes; RTF, which the views cannot read, and larger data show the plain text.
// Monospace follows looksLikeCode of the shown text alone. A link gets the button to open it
// only for http and https with a host. Images come from the builder's decoded picture, else the
// clip's image data, else its thumbnail, each taken only when its header reads as an image; none
// gives the progress indicator. A file list shows its first kMaxFileRows files, their icons
// following the name's extension (no path is ever touched on disk), and the count of the rest:
// a select-all in a large folder copies 100,000 files, and every row costs a type lookup here
// and a drawn row in the view.
//
// A plain value; make() is pure apart from the localized lookups.
class PreviewPresentation {
    Q_GADGET
    Q_PROPERTY(bool hasItem MEMBER hasItem)
    // "text", "link", "image", "files", "color"; "" without an item.
    Q_PROPERTY(QString section MEMBER section)
    Q_PROPERTY(double fontSize MEMBER fontSize)
    Q_PROPERTY(QString emptyText MEMBER emptyText)
    // Text section.
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool rich MEMBER rich)
    Q_PROPERTY(bool monospaced MEMBER monospaced)
    Q_PROPERTY(bool truncated MEMBER truncated)
    Q_PROPERTY(QString notice MEMBER notice)
    // Link section (`text` holds the link text).
    Q_PROPERTY(QString linkHost MEMBER linkHost)
    Q_PROPERTY(bool canOpenLink MEMBER canOpenLink)
    Q_PROPERTY(QUrl link MEMBER link)
    Q_PROPERTY(QString openLinkText MEMBER openLinkText)
    // Image section: "resolved", "imageData", "thumbnail", or "" for the progress indicator.
    Q_PROPERTY(QString imageSource MEMBER imageSource)
    // Where the view gets that picture: "<provider path>/<row id>", set by the builder.
    Q_PROPERTY(QString imagePath MEMBER imagePath)
    // Colour section (`text` holds the colour text).
    Q_PROPERTY(QColor swatchColor MEMBER swatchColor)
    Q_PROPERTY(bool colorParsed MEMBER colorParsed)
    Q_PROPERTY(QString hexLine MEMBER hexLine)
    Q_PROPERTY(QString rgbLine MEMBER rgbLine)
    // Files section: { path, symbol } of the first kMaxFileRows files, in stored order, and the
    // line counting the files left out (empty when every file is listed).
    Q_PROPERTY(QVariantList files MEMBER files)
    Q_PROPERTY(QString moreFilesText MEMBER moreFilesText)
    // At most kMaxChips { title, symbol, index } (index into the builder's suggestions).
    Q_PROPERTY(QVariantList chips MEMBER chips)
    Q_PROPERTY(bool showsChips MEMBER showsChips)
    Q_PROPERTY(QString allActionsText MEMBER allActionsText)
    // Footer.
    Q_PROPERTY(QString appName MEMBER appName)
    Q_PROPERTY(QString createdText MEMBER createdText)
    Q_PROPERTY(QString sizeText MEMBER sizeText)
    Q_PROPERTY(bool expires MEMBER expires)
    Q_PROPERTY(QString expiryText MEMBER expiryText)

public:
    static constexpr qsizetype kMaxRichTextBytes = 262144;
    static constexpr int kMaxChips = 3;
    // More rows than the tallest pane holds.
    static constexpr int kMaxFileRows = 100;
    static_assert(kMaxFileRows <= ClipItem::kListedFileCount,
                  "a listed file list holds every row its preview shows");

    struct Suggestion {
        QString title;
        QString symbol;
        bool operator==(const Suggestion&) const = default;
    };

    struct Inputs {
        std::optional<ClipItem> item;
        // The builder has a decoded full picture of the item.
        bool hasResolvedImage = false;
        int characterLimit = 2000;
        std::optional<qint64> truncatedFrom;
        std::optional<QList<Suggestion>> suggestions;
        double fontSize = 13;
        // Also gives the locale of digit grouping, dates and sizes.
        AppLanguage language = AppLanguage::german;
        bool operator==(const Inputs&) const = default;
    };

    static PreviewPresentation make(const Inputs& inputs);
    // Every symbol a presentation can name (files, footer, sections), for the icon table.
    static QStringList symbols();
    // The symbol of a file by its name's extension: photo, film, music.note, doc.text,
    // doc.zipper, folder (a path ending in "/"), else doc.
    static QString fileSymbol(const QString& path);
    // The image provider's path of the picture of row `rowID` (empty without a picture).
    void setImageRow(const QString& rowID);

    bool hasItem = false;
    QString section;
    double fontSize = 13;
    QString emptyText;
    QString text;
    bool rich = false;
    bool monospaced = false;
    bool truncated = false;
    qint64 total = 0;
    QString notice;
    QString linkHost;
    bool canOpenLink = false;
    QUrl link;
    QString openLinkText;
    QString imageSource;
    QString imagePath;
    QColor swatchColor = Qt::transparent;
    bool colorParsed = false;
    QString hexLine;
    QString rgbLine;
    QVariantList files;
    QString moreFilesText;
    QVariantList chips;
    bool showsChips = false;
    QString allActionsText;
    QString appName;
    QString createdText;
    QString sizeText;
    bool expires = false;
    QString expiryText;
};

Q_DECLARE_METATYPE(PreviewPresentation)
