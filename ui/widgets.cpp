#include "ui/widgets.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "ui/conversions.h"
#include "ui/refresh_schedule.h"

namespace tablo::ui::detail {

WindowWidget::WindowWidget(RefreshSchedule& schedule) : schedule_(schedule) {}

WindowWidget::~WindowWidget() {
  schedule_.cancel(this);
}

bool WindowWidget::event(QEvent* event) {
  // Qt asks for a paint of the window's dirty region with this event, posted for update() and
  // sent at once for repaint(); the region stays dirty until the paint that comes.
  if (event->type() == QEvent::UpdateRequest) {
    const auto now = std::chrono::steady_clock::now();
    // A bar grows a step every growth interval; one that has not for two has stopped.
    const auto interval =
        now - last_growth_ < 2 * kGrowthInterval ? kGrowthInterval : kRefreshInterval;
    if (now - last_paint_ < interval) {
      if (schedule_.due(this) == nullptr)
        schedule_.schedule(this, last_paint_ + interval, [this] { paint_pending(); });
      return true;
    }
    last_paint_ = now;
    schedule_.cancel(this);
  }
  return QMainWindow::event(event);
}

void WindowWidget::paint_pending() {
  // Qt posts no further request until this one is served, so it must always come.
  last_paint_ = std::chrono::steady_clock::now();
  QEvent request(QEvent::UpdateRequest);
  QMainWindow::event(&request);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // The model decides; its visibility hides the widget.
  event->ignore();
  if (on_close_box)
    on_close_box();
}

bool StatusBar::event(QEvent* event) {
  if (event->type() != QEvent::LayoutRequest)
    return QStatusBar::event(event);
  // The layout has placed the panels by now; a panel that only shows a new text draws itself.
  std::vector<Item> items = layout();
  const int font_height = fontMetrics().height();
  if (items == laid_out_ && font_height == font_height_)
    return QWidget::event(event);
  laid_out_ = std::move(items);
  font_height_ = font_height;
  return QStatusBar::event(event);
}

// What QStatusBar's own handling looks at: where the panels are and the heights they ask for.
std::vector<StatusBar::Item> StatusBar::layout() const {
  std::vector<Item> items;
  for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    items.push_back({child->geometry(), child->isVisible(), child->minimumHeight(),
                     child->maximumHeight(), child->minimumSizeHint().height()});
  }
  return items;
}

void PanelFrame::set_caption(const QString& caption) {
  if (caption_ == caption)
    return;
  caption_ = caption;
  update();
}

void PanelFrame::paintEvent(QPaintEvent* event) {
  // A child drawn again (a progress bar's next frame) asks for its own area only, where the
  // frame would be clipped away whole.
  if (!contentsRect().contains(event->rect()))
    QFrame::paintEvent(event);
  if (caption_.isEmpty())
    return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

namespace {

// Where a painter of a widget draws on its window's image, the one the screen shows: the widget's
// rectangle in the image's pixels, if the painter only shifts it. Nothing for a painter on any
// other device, such as a grab's.
std::optional<QRect> raster_area(QWidget& widget, QPainter& painter, QImage*& image) {
  QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
  QBackingStore* store = widget.backingStore();
  if (device == nullptr || store == nullptr || device != store->paintDevice() ||
      device->devType() != QInternal::Image) {
    return std::nullopt;
  }
  image = static_cast<QImage*>(device);
  const QTransform transform = painter.deviceTransform();
  if (transform.type() > QTransform::TxTranslate || transform.dx() != std::trunc(transform.dx()) ||
      transform.dy() != std::trunc(transform.dy())) {
    return std::nullopt;
  }
  const QRect area = transform.mapRect(widget.rect());
  if (!image->rect().contains(area) || image->depth() % 8 != 0)
    return std::nullopt;
  return area;
}

bool same_pixels(const QImage& image, const QRect& area, const QImage& part) {
  if (part.format() != image.format() || part.size() != area.size())
    return false;
  const std::size_t pixel = static_cast<std::size_t>(image.depth() / 8);
  const std::size_t row = pixel * static_cast<std::size_t>(area.width());
  for (int y = 0; y < area.height(); ++y) {
    if (std::memcmp(image.constScanLine(area.y() + y) + pixel * area.x(), part.constScanLine(y),
                    row) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

bool covers(const QRegion& region, const QRect& rect) {
  if (!region.boundingRect().contains(rect))
    return false;
  return region.rectCount() == 1 || (QRegion(rect) - region).isEmpty();
}

}  // namespace

void KeptDrawings::paint(QWidget& widget, QPaintEvent& event, const Look& look,
                         const std::function<void()>& draw) {
  QImage* image = nullptr;
  std::optional<QRect> area;
  if (covers(event.region(), widget.rect())) {
    QPainter painter(&widget);
    area = raster_area(widget, painter, image);
    if (area) {
      const auto found = std::find_if(drawings_.begin(), drawings_.end(), [&](const Drawing& d) {
        return d.place == area->topLeft() && d.look == look.bytes() && d.font == look.font() &&
               same_pixels(*image, *area, d.beneath);
      });
      if (found != drawings_.end()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), found->drawn);
        std::rotate(drawings_.begin(), found, found + 1);
        return;
      }
    }
  }
  if (!area) {
    draw();
    return;
  }
  Drawing drawing{.look = look.bytes(),
                  .font = look.font(),
                  .place = area->topLeft(),
                  .beneath = image->copy(*area),
                  .drawn = {}};
  // Drawings of one widget mostly lie over the same pixels: those are kept once.
  for (const Drawing& kept : drawings_) {
    if (kept.beneath == drawing.beneath) {
      drawing.beneath = kept.beneath;
      break;
    }
  }
  draw();
  drawing.drawn = image->copy(*area);
  if (drawings_.size() >= capacity_)
    drawings_.pop_back();
  drawings_.insert(drawings_.begin(), std::move(drawing));
}

Look::Look(const QWidget& widget, const QStyleOption& option) : font_(widget.font()) {
  bytes_.reserve(256);
  *this << reinterpret_cast<qintptr>(widget.style()) << qint64(option.state)
        << qint64(option.direction) << option.rect.width() << option.rect.height()
        << option.palette.cacheKey() << qint64(option.palette.currentColorGroup());
}

Look& Look::operator<<(qint64 value) {
  bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  return *this;
}

Look& Look::operator<<(const QString& text) {
  *this << qint64(text.size());
  bytes_.append(reinterpret_cast<const char*>(text.constData()),
                static_cast<qsizetype>(text.size() * sizeof(QChar)));
  return *this;
}

void ProgressBar::show_value(int value) {
  QProgressBar::setValue(value);
  // QProgressBar repaints at once or leaves an update out when it thinks the step too small.
  if (drawn_value_ != this->value())
    update();
}

void ProgressBar::paintEvent(QPaintEvent* event) {
  drawn_value_ = value();
  if (minimum() == maximum() || isTextVisible()) {
    QProgressBar::paintEvent(event);
    return;
  }
  // What initStyleOption() gives the style, but for the text, whose formatting alone costs more
  // than a copy of the bar.
  QStyleOption option;
  option.initFrom(this);
  if (orientation() == Qt::Horizontal)
    option.state |= QStyle::State_Horizontal;
  Look look(*this, option);
  look << minimum() << maximum() << value() << invertedAppearance() << qint64(textDirection());
  kept_.paint(*this, *event, look, [this, event] { QProgressBar::paintEvent(event); });
}

Look button_look(const QWidget& widget, const QStyleOptionButton& option) {
  Look look(widget, option);
  look << qint64(option.features) << option.text << option.icon.cacheKey()
       << option.iconSize.width() << option.iconSize.height();
  return look;
}

void GroupBox::paintEvent(QPaintEvent* event) {
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  Look look(*this, option);
  look << option.text << qint64(option.textAlignment)
       << static_cast<qint64>(quint64(option.textColor.rgba64())) << option.lineWidth
       << option.midLineWidth << qint64(option.features) << qint64(option.subControls)
       << qint64(option.activeSubControls);
  kept_.paint(*this, *event, look, [this, event] { QGroupBox::paintEvent(event); });
}

const StatusLabel::Sizes& StatusLabel::sizes() const {
  const QString key = text() + QChar(ushort(alignment()));
  auto found = sizes_.constFind(key);
  if (found == sizes_.cend())
    found = sizes_.insert(key, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
  return *found;
}

QSize StatusLabel::sizeHint() const {
  return sizes().hint;
}

QSize StatusLabel::minimumSizeHint() const {
  return sizes().minimum;
}

bool StatusLabel::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
      sizes_.clear();
      break;
    default:
      break;
  }
  return QLabel::event(event);
}

void StatusLabel::paintEvent(QPaintEvent* event) {
  if (textFormat() != Qt::PlainText || !pixmap().isNull() || wordWrap()) {
    QLabel::paintEvent(event);
    return;
  }
  QStyleOption option;
  option.initFrom(this);
  Look look(*this, option);
  look << text() << qint64(alignment()) << margin() << indent() << frameStyle() << lineWidth()
       << midLineWidth() << contentsMargins().left() << contentsMargins().top()
       << contentsMargins().right() << contentsMargins().bottom() << qint64(foregroundRole());
  kept_.paint(*this, *event, look, [this, event] { QLabel::paintEvent(event); });
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
  // The model sees the key before the edit applies it.
  if (const auto key = typed_character(*event); key && on_typed && !on_typed(*key))
    return;
  QLineEdit::keyPressEvent(event);
}

void LineEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  pressed_ = event->button() == Qt::LeftButton;
}

void LineEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  // A click ends where it began; a double click is still one click.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click && on_click)
    on_click();
}

void SpinBox::stepBy(int steps) {
  if (on_step)
    on_step(steps);
}

void SpinBox::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  // Switching to another program or opening a popup does not leave the field.
  const bool left =
      event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
  if (left && on_leave)
    on_leave();
}

}  // namespace tablo::ui::detail
