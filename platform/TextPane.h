#pragma once
// A plain text area for text laid out in the columns of a fixed-pitch font,
// such as a release text with character art. Every character takes exactly
// one column of the text pane's font; a tab still reaches the next tab stop.
//
// A character that the text layout would draw narrower or wider than one
// column is shown as a stand-in of one column: the soft hyphen (which the
// layout hides) as '-', a control character such as a form feed as a space,
// any other character (a glyph the font lacks, taken from a fallback font of
// another width) as '?'. With a font that is not fixed-pitch only characters
// drawn with no width at all get stand-ins. The text itself keeps every
// character: Text() and copying to the clipboard give them as handed over.
#include <QHash>
#include <QPlainTextEdit>
#include <QString>

namespace platform {

class TextPane : public QPlainTextEdit {
  public:
    explicit TextPane(QWidget *parent = nullptr);

    // Replaces the whole text and shows it from its start; '\n' breaks lines.
    void SetText(const QString &text);
    const QString &Text() const { return text_; }

    // The character the text pane draws for ch in its current font.
    QChar Shown(QChar ch) const;

  protected:
    QMimeData *createMimeDataFromSelection() const override;
    void changeEvent(QEvent *event) override;

  private:
    QChar StandIn(QChar ch) const;

    QString text_;
    mutable QHash<char16_t, char16_t> shown_; // per font, filled as characters come
};

} // namespace platform
