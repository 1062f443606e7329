/*
 * Answers the drag and drop events of one widget and passes what was dropped to a callback. The
 * constructor makes the object the widget's event filter, so the events arrive here first. Enter,
 * move and drop go through the same test for a local address; a drop that passes is turned into
 * items and delivered on a later event-loop turn.
 */
#include "shell/file_drop.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace brimsel {

FileDrop::FileDrop(QWidget& target, Handler onDrop) : QObject(&target), onDrop_(std::move(onDrop)) {
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

std::vector<DroppedItem> FileDrop::Items(const QList<QUrl>& urls) {
    std::vector<DroppedItem> items;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            items.push_back({url.toDisplayString().toStdString(), DroppedItem::Kind::NotLocal});
            continue;
        }
        // The path the add dialog would give for the same file: the device keeps it as the
        // file's name.
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        // A path that does not exist counts as a file, since isDir() is true just for an existing
        // folder.
        const auto kind = QFileInfo(path).isDir() ? DroppedItem::Kind::Folder : DroppedItem::Kind::File;
        items.push_back({path.toStdString(), kind});
    }
    return items;
}

bool FileDrop::CarriesLocalFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    const QList<QUrl> urls = data->urls();
    // One local address is enough: a file dragged together with a web link passes, and Items then
    // marks the link NotLocal.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (CarriesLocalFiles(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!CarriesLocalFiles(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The items are read now, because the mime data need not outlive the event. With this
        // object as context, the call is dropped if the filter is destroyed first.
        QTimer::singleShot(0, this, [this, items = Items(drop->mimeData()->urls())]() mutable {
            onDrop_(std::move(items));
        });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace brimsel
