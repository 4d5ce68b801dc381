#include "XcbWindowBackground.h"

#include "XcbApplicationConnection.h"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The visual `id` of the display, when it is one of the 32-bit true-colour layouts Qt's windows
// use (red 0xff0000, green 0xff00, blue 0xff).
bool isPlainTrueColour(const xcb_setup_t* setup, xcb_visualid_t id) {
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem != 0;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem != 0;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem != 0;
                 xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t* visual = visuals.data;
                if (visual->visual_id == id) {
                    return visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
                           visual->blue_mask == 0xff;
                }
            }
        }
    }
    return false;
}

// Whether the server stores pixels of `depth` as 32-bit words in the byte order of this
// machine, so that a QImage's rows can be sent as they are.
bool takesImageRowsAsTheyAre(const xcb_setup_t* setup, quint8 depth) {
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian) {
        return false;
    }
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
        }
    }
    return false;
}

}  // namespace

bool XcbWindowBackground::setPicture(QWindow& window, const QImage& picture) {
    xcb_connection_t* connection = xcbApplicationConnection();
    if (connection == nullptr || picture.isNull() || window.handle() == nullptr) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!geometry || !attributes) {
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const quint8 depth = geometry->depth;
    if ((depth != 24 && depth != 32) || !isPlainTrueColour(setup, attributes->visual) ||
        !takesImageRowsAsTheyAre(setup, depth)) {
        return false;
    }
    // A window of depth 32 takes premultiplied alpha; one of depth 24 ignores the top byte.
    const QImage pixels = picture.convertToFormat(depth == 32 ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    const auto width = static_cast<quint16>(std::min(pixels.width(), 0xffff));
    const auto height = static_cast<quint16>(std::min(pixels.height(), 0xffff));

    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, depth, pixmap, id, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    // In bands of rows that fit one request (the maximum is counted in 4-byte units, the
    // request's own fields take 24 bytes).
    const std::size_t rowBytes = std::size_t(width) * 4;
    const std::size_t requestBytes = std::size_t(xcb_get_maximum_request_length(connection)) * 4;
    const int rowsPerBand = int(std::max<std::size_t>(1, (requestBytes - 24) / rowBytes));
    for (int top = 0; top < height; top += rowsPerBand) {
        const int rows = std::min(rowsPerBand, height - top);
        QByteArray band;
        band.reserve(qsizetype(rowBytes) * rows);
        for (int row = top; row < top + rows; ++row) {
            band.append(reinterpret_cast<const char*>(pixels.constScanLine(row)),
                        qsizetype(rowBytes));
        }
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width,
                      static_cast<quint16>(rows), 0, static_cast<qint16>(top), 0, depth,
                      static_cast<quint32>(band.size()),
                      reinterpret_cast<const quint8*>(band.constData()));
    }
    xcb_free_gc(connection, gc);
    const quint32 background = pixmap;
    const xcb_void_cookie_t set =
        xcb_change_window_attributes_checked(connection, id, XCB_CW_BACK_PIXMAP, &background);
    // The window keeps the pixmap as long as it is its background.
    xcb_free_pixmap(connection, pixmap);
    const Reply<xcb_generic_error_t> error(xcb_request_check(connection, set));
    return !error;
}

void XcbWindowBackground::clear(QWindow& window) {
    xcb_connection_t* connection = xcbApplicationConnection();
    if (connection == nullptr || window.handle() == nullptr) {
        return;
    }
    const quint32 none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window.winId()),
                                 XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(connection);
}
