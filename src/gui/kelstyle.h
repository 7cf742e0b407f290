#pragma once

#include <QProxyStyle>

// The application's style: the platform's own, except that the icons of the tool bar and
// menu bar extension buttons, which every menu bar asks for when it is made, are read from
// their image files only when first drawn. Reading an image file makes Qt load every image
// format plug-in to ask whether it reads the file; the first window needs none of them.
class KelStyle : public QProxyStyle {
    Q_OBJECT

public:
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
