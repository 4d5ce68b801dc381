/*
 * Marks stretches of a text document with a character format and sets the document's line spacing,
 * leaving the text itself alone. A nested syntax highlighter, attached to the view's document,
 * reads the look straight from its owner whenever it formats a block, so a setter stores its value
 * and asks for a new pass. Line spacing takes another path: it is a block format written into the
 * document and renewed after its contents change. Switching documents tears the old engine down
 * before a new one is built.
 */
#include "PlaceholderHighlighter.h"

#include <PIIReviewModel.h>

#include <QFont>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>

class PlaceholderHighlighter::Engine : public QSyntaxHighlighter {
public:
    Engine(QTextDocument* document, PlaceholderHighlighter& owner)
        : QSyntaxHighlighter(document), m_owner(owner) {}

    // Cleared when the owner goes first: the document may outlive it.
    void detach() { m_attached = false; }

protected:
    void highlightBlock(const QString& text) override {
        if (!m_attached) return;
        QTextCharFormat format;
        format.setForeground(m_owner.m_color);
        format.setBackground(m_owner.m_background);
        format.setFontWeight(QFont::DemiBold);
        if (!m_owner.m_fontFamily.isEmpty()) {
            format.setFontFamilies(QStringList{m_owner.m_fontFamily});
            format.setFontFixedPitch(true);
        }
        if (m_owner.m_pixelSize > 0) {
            // Set as a property because the format's own size setter takes points. The size is
            // rounded to whole pixels: 12.6 becomes 13.
            format.setProperty(QTextFormat::FontPixelSize, qRound(m_owner.m_pixelSize));
        }
        for (const PIIReviewModel::Span& span :
             PIIReviewModel::placeholderSpans(text, m_owner.m_placeholders)) {
            setFormat(span.start, span.length, format);
        }
    }

private:
    // A plain reference: detach() has to run before the owner's fields go, since highlightBlock()
    // reads them directly.
    PlaceholderHighlighter& m_owner;
    bool m_attached = true;
};

PlaceholderHighlighter::PlaceholderHighlighter(QObject* parent) : QObject(parent) {}

// Detaching comes first, so that a pass set off while the engine leaves the document returns at
// once. This object is still whole here, so the handler of the engine's `destroyed` signal can
// still write m_engine.
PlaceholderHighlighter::~PlaceholderHighlighter() {
    if (m_engine != nullptr) {
        m_engine->detach();
        m_engine->setDocument(nullptr);
        delete m_engine;
    }
}

void PlaceholderHighlighter::setDocument(QQuickTextDocument* document) {
    if (m_document == document) return;
    if (m_engine != nullptr) {
        m_engine->detach();
        m_engine->setDocument(nullptr);
        delete m_engine;
        m_engine = nullptr;
    }
    m_document = document;
    if (document != nullptr && document->textDocument() != nullptr) {
        m_engine = new Engine(document->textDocument(), *this);
        // The engine is a child of the document; forget it if the document goes first.
        connect(m_engine, &QObject::destroyed, this, [this] { m_engine = nullptr; });
        // With the engine as the context, the connection ends with it: an announcement still
        // queued when the document is switched is dropped and does not reach the new one.
        connect(document->textDocument(), &QTextDocument::contentsChange, m_engine,
                [this](int, int removed, int added) {
                    if (removed > 0 || added > 0) applyLineSpacing();
                },
                // After the view has finished its own change (selection, layout).
                Qt::QueuedConnection);
        applyLineSpacing();
    }
    emit documentChanged();
}

void PlaceholderHighlighter::setPlaceholders(const QStringList& placeholders) {
    if (m_placeholders == placeholders) return;
    m_placeholders = placeholders;
    rehighlight();
    emit placeholdersChanged();
}

void PlaceholderHighlighter::setColor(const QColor& color) {
    if (m_color == color) return;
    m_color = color;
    rehighlight();
    emit lookChanged();
}

void PlaceholderHighlighter::setBackground(const QColor& color) {
    if (m_background == color) return;
    m_background = color;
    rehighlight();
    emit lookChanged();
}

void PlaceholderHighlighter::setFontFamily(const QString& family) {
    if (m_fontFamily == family) return;
    m_fontFamily = family;
    rehighlight();
    emit lookChanged();
}

void PlaceholderHighlighter::setPixelSize(qreal size) {
    if (qFuzzyCompare(m_pixelSize, size)) return;
    m_pixelSize = size;
    rehighlight();
    emit lookChanged();
}

void PlaceholderHighlighter::setLineSpacing(qreal spacing) {
    if (qFuzzyCompare(m_lineSpacing, spacing)) return;
    m_lineSpacing = spacing;
    applyLineSpacing();
    emit lookChanged();
}

void PlaceholderHighlighter::applyLineSpacing() {
    // The flag stops direct re-entry while the formats are laid on; the queued announcement comes
    // after it has been cleared.
    if (m_engine == nullptr || m_engine->document() == nullptr || m_applyingSpacing ||
        m_lineSpacing <= 0) {
        return;
    }
    QTextDocument* document = m_engine->document();
    // Laying the format on is itself a change of the contents, announced to this function
    // again once the event loop runs: only blocks without the spacing are touched, so that
    // announcement finds nothing left to do instead of starting over for as long as the text
    // is shown.
    m_applyingSpacing = true;
    QTextBlockFormat format;
    format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat current = block.blockFormat();
        if (current.lineHeightType() == QTextBlockFormat::LineDistanceHeight &&
            qFuzzyCompare(current.lineHeight(), m_lineSpacing)) {
            continue;
        }
        QTextCursor cursor(block);
        // Merged, not set, so that the block's other properties, such as its alignment, are kept.
        cursor.mergeBlockFormat(format);
    }
    m_applyingSpacing = false;
}

int PlaceholderHighlighter::markedCount() const {
    if (m_engine == nullptr || m_engine->document() == nullptr) return 0;
    int count = 0;
    for (QTextBlock block = m_engine->document()->begin(); block.isValid(); block = block.next()) {
        // The highlighter keeps its marks in the layout's formats, not in the document's own
        // character formats, so they are counted there and recognised by their background.
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.length > 0 && range.format.background().color() == m_background) ++count;
        }
    }
    return count;
}

// Without an engine nothing has to be redone: one created later reads the current fields in its
// first pass.
void PlaceholderHighlighter::rehighlight() {
    if (m_engine != nullptr) m_engine->rehighlight();
}
