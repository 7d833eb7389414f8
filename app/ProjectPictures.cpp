#include "app/ProjectPictures.h"

#include <QHash>

static void initPictureResources()
{
    // The pictures are compiled into this static library; register them once.
    static const bool done = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)done;
}

namespace ProjectPictures {

const QImage &picture(const QString &name)
{
    initPictureResources();
    // Read only, never written back: main() may end the program without
    // destroying it, as every static object (see app/Module1.h).
    static QHash<QString, QImage> kept;
    QImage &slot = kept[name];
    if (slot.isNull())
        slot.load(QStringLiteral(":/pictures/") + name);
    return slot;
}

} // namespace ProjectPictures
