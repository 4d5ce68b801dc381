#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QStringList>

class QSyntaxHighlighter;

// Marks the placeholders of a masked text ("[NAME_1]") in a Qt Quick text view, through the
// view's own text document, so that the view keeps its text, selection and copying untouched.
// Which stretches are marked is PIIReviewModel::placeholderSpans' rule, applied per paragraph
// (a placeholder never spans a line break). The look: `color` on a `background`, in the
// monospaced family at `pixelSize`, semibold. `lineSpacing` (pixels between lines, 0 for none)
// is laid on every paragraph again whenever the view replaces its text.
//
// QML type of Tavrin.Panel.Cards (OverlayCardTypes). Main thread only.
class PlaceholderHighlighter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QStringList placeholders READ placeholders WRITE setPlaceholders NOTIFY
                   placeholdersChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY lookChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY lookChanged)
    Q_PROPERTY(qreal pixelSize READ pixelSize WRITE setPixelSize NOTIFY lookChanged)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lookChanged)

public:
    explicit PlaceholderHighlighter(QObject* parent = nullptr);
    ~PlaceholderHighlighter() override;

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    const QStringList& placeholders() const { return m_placeholders; }
    void setPlaceholders(const QStringList& placeholders);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor background() const { return m_background; }
    void setBackground(const QColor& color);
    const QString& fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString& family);
    qreal pixelSize() const { return m_pixelSize; }
    void setPixelSize(qreal size);
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal spacing);

    // How many stretches are marked in the document now; for tests.
    Q_INVOKABLE int markedCount() const;

signals:
    void documentChanged();
    void placeholdersChanged();
    void lookChanged();

private:
    class Engine;
    void rehighlight();
    void applyLineSpacing();

    QPointer<QQuickTextDocument> m_document;
    QStringList m_placeholders;
    QColor m_color;
    QColor m_background;
    QString m_fontFamily;
    qreal m_pixelSize = 0;
    qreal m_lineSpacing = 0;
    bool m_applyingSpacing = false;
    Engine* m_engine = nullptr;  // owned by the text document it works on
};
