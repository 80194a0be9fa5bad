#pragma once
// The look of an edit box that shows its placeholder as text: the system's grey, italic; a real
// value in the normal text colour, upright.

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPalette>

inline void SetPlaceholderLook(QLineEdit *box, bool placeholder)
{
    QPalette palette = QApplication::palette(box);
    if (placeholder)
        palette.setColor(QPalette::Text, palette.color(QPalette::Disabled, QPalette::Text));
    box->setPalette(palette);
    QFont font = box->font();
    font.setItalic(placeholder);
    box->setFont(font);
}
