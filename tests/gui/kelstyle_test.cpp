// The application's style draws the extension buttons' icons as its base style does,
// reading them only when they are drawn.
#include "gui/kelstyle.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QStyleFactory>

TEST(KelStyle, IconsLookAsTheBaseStyleDrawsThem)
{
    KelStyle style;
    for (QStyle::StandardPixmap pixmap : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                          QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DialogOkButton}) {
        SCOPED_TRACE(int(pixmap));
        const QIcon icon = style.standardIcon(pixmap);
        const QIcon base = style.baseStyle()->standardIcon(pixmap);
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon.availableSizes(), base.availableSizes());
        EXPECT_EQ(icon.actualSize(QSize(16, 16)), base.actualSize(QSize(16, 16)));
        EXPECT_EQ(icon.pixmap(16).toImage(), base.pixmap(16).toImage());
        // Copies share what was read.
        const QIcon copy = icon;
        EXPECT_EQ(copy.pixmap(16).toImage(), base.pixmap(16).toImage());
    }
}
