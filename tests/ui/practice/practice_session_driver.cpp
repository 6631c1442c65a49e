// The application built as main() builds it, driven line by line from
// standard input, for the test that kills it in the middle of a review
// session. Every step waits until it can be done, then prints what it saw
// as one flushed line:
//   practice  go to "/review", wait for its cards  -> "practice <cards> <due>"
//   where     wait for the first page              -> "location <route>"
//   start     press "Start review"                 -> "started"
//   show      turn the card on view                -> "shown <position> <total> <front>"
//   right     press "I know it", the modal closes  -> "graded <front> right"
//   wrong     press "Need practice", likewise      -> "graded <front> wrong"
//   close     the modal's close button             -> "closed"
//   cards     the page's cards                     -> "card <front>|<box>" each, then "cards end"
//   shot F    the window as shown, into file F     -> "shot F"
//   deck N    open the deck named N                -> "deck N"
//   press T   press the shown button whose text is T (T* for a text that
//             begins with T)                       -> "pressed <text>"
//   finish    "I know it" on every card until the summary -> "summary <values>"
//   quit      leave the event loop
#include "core/routing/router.h"
#include "media/gl_share_context.h"
#include "media/mpv_video_player.h"
#include "ui/app/app_startup.h"
#include "ui/app/main_window.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/window_capture.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/theme/app_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <iostream>
#include <string>
#include <thread>

namespace {

void say(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

StyledButton* buttonWithText(const QWidget* root, const QString& text) {
  if (!root) return nullptr;
  const bool prefix = text.endsWith(QLatin1Char('*'));
  const QString wanted = prefix ? text.chopped(1) : text;
  for (StyledButton* button : root->findChildren<StyledButton*>()) {
    const bool matches = prefix ? button->text().startsWith(wanted) : button->text() == wanted;
    if (matches && button->isVisible() && button->isEnabled()) return button;
  }
  return nullptr;
}

class Driver final : public QObject {
 public:
  explicit Driver(AppStartup& startup) : m_startup(startup) {
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, &Driver::pump);
    timer->start();
  }

  void add(const QString& command) { m_commands.push_back(command); }

 private:
  ReviewScreen* screen() const { return m_startup.window().findChild<ReviewScreen*>(); }
  AppDialog* modal() const {
    ReviewScreen* page = screen();
    return page ? qobject_cast<AppDialog*>(page->sessionModal()) : nullptr;
  }
  bool routerReady() const {
    MyApp* root = m_startup.root();
    return root && root->router() && !root->isShowingLoading();
  }

  // Runs the first command once it can be done.
  void pump() {
    while (!m_commands.empty() && step(m_commands.front())) {
      m_commands.pop_front();
      m_pressed = nullptr;
      m_waiting = false;
    }
  }

  bool step(const QString& command) {
    if (command == QLatin1String("where")) {
      if (!routerReady()) return false;
      say(QStringLiteral("location ") + m_startup.root()->router()->currentLocation());
      return true;
    }
    if (command == QLatin1String("practice")) {
      if (!routerReady()) return false;
      if (!screen()) {
        if (m_startup.root()->router()->currentLocation() != QLatin1String("/review"))
          m_startup.root()->router()->go(QStringLiteral("/review"));
        return false;
      }
      ReviewScreenViewModel* vm = screen()->viewModel();
      if (vm->isCardsLoading() || vm->isDecksLoading() || vm->isInsightsLoading()) return false;
      int due = 0;
      for (const ReviewCard& card : vm->_allCards()) due += card.isDueAt(vm->now()) ? 1 : 0;
      say(QStringLiteral("practice %1 %2").arg(vm->_getTotalReviews()).arg(due));
      return true;
    }
    if (command == QLatin1String("start")) {
      StyledButton* start = screen() ? screen()->findChild<StyledButton*>(QStringLiteral("start-today-review")) : nullptr;
      if (!start || !start->isEnabled()) return false;
      start->click();
      say(QStringLiteral("started"));
      return true;
    }
    if (command == QLatin1String("show")) {
      AppDialog* dialog = modal();
      if (!dialog) return false;
      StyledButton* turn = buttonWithText(dialog, QStringLiteral("Show answer"));
      if (!turn) turn = buttonWithText(dialog, QStringLiteral("Show context"));
      if (!turn) return false;
      turn->click();
      const QStringList words = dialog->params().subtitle.split(QLatin1Char(' '));
      say(QStringLiteral("shown %1 %2 %3").arg(words.value(1), words.value(3), front(dialog)));
      return true;
    }
    if (command == QLatin1String("right") || command == QLatin1String("wrong")) {
      const bool right = command == QLatin1String("right");
      if (!m_waiting) {
        AppDialog* dialog = modal();
        StyledButton* press =
            buttonWithText(dialog, right ? QStringLiteral("I know it") : QStringLiteral("Need practice"));
        if (!press) return false;
        m_pressed = dialog;
        m_waiting = true;
        m_front = front(dialog);
        press->click();
        return false;
      }
      // Printed once the grade is stored and its modal is gone.
      if (m_pressed) return false;
      say(QStringLiteral("graded %1 %2").arg(m_front, command));
      return true;
    }
    if (command == QLatin1String("close")) {
      if (!m_waiting) {
        AppDialog* dialog = modal();
        if (!dialog || !dialog->closeButton()) return false;
        m_pressed = dialog;
        m_waiting = true;
        if (auto* button = qobject_cast<QAbstractButton*>(dialog->closeButton())) button->click();
        return false;
      }
      if (m_pressed) return false;
      say(QStringLiteral("closed"));
      return true;
    }
    if (command == QLatin1String("cards")) {
      if (!screen()) return false;
      for (const ReviewCard& card : screen()->viewModel()->_allCards()) {
        say(QStringLiteral("card %1|%2").arg(card.frontText).arg(card.bucket));
      }
      say(QStringLiteral("cards end"));
      return true;
    }
    if (command.startsWith(QLatin1String("deck "))) {
      if (!screen()) return false;
      const QString name = command.mid(5);
      for (const DeckDetail& deck : screen()->viewModel()->decks()) {
        if (deck.name == name) {
          screen()->decksArgs().onOpenDeck(deck);
          say(command);
          return true;
        }
      }
      return false;
    }
    if (command.startsWith(QLatin1String("press "))) {
      StyledButton* button = buttonWithText(&m_startup.window(), command.mid(6));
      if (!button) return false;
      say(QStringLiteral("pressed ") + button->text());
      button->click();
      return true;
    }
    if (command == QLatin1String("finish")) {
      if (const QWidget* summary = m_startup.window().findChild<QWidget*>(QStringLiteral("review-summary"))) {
        QStringList values;
        for (const QWidget* value : summary->findChildren<QWidget*>(QStringLiteral("stat-value")))
          values << value->property("text").toString();
        say(QStringLiteral("summary ") + values.join(QLatin1Char('|')));
        return true;
      }
      AppDialog* dialog = modal();
      StyledButton* next = buttonWithText(dialog, QStringLiteral("I know it"));
      if (!next) next = buttonWithText(dialog, QStringLiteral("Show answer"));
      if (!next) next = buttonWithText(dialog, QStringLiteral("Show context"));
      if (next) next->click();
      return false;
    }
    if (command.startsWith(QLatin1String("shot "))) {
      const QString file = command.mid(5);
      if (!captureAsShown(&m_startup.window()).save(file)) say(QStringLiteral("shot failed ") + file);
      say(QStringLiteral("shot ") + file);
      return true;
    }
    if (command == QLatin1String("quit")) {
      QApplication::quit();
      return true;
    }
    say(QStringLiteral("unknown ") + command);
    return true;
  }

  static QString front(const QWidget* dialog) {
    for (const QWidget* view : dialog->findChildren<QWidget*>(QStringLiteral("review-card-front"))) {
      const QVariant text = view->property("text");
      if (text.isValid()) return text.toString();
    }
    return {};
  }

  AppStartup& m_startup;
  std::deque<QString> m_commands;
  // The modal whose button was pressed, until it is gone.
  QPointer<QWidget> m_pressed;
  bool m_waiting = false;
  QString m_front;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
  QApplication::setOrganizationName(QStringLiteral("Quorvane"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  AppTheme::apply(app, AppTheme::Faces::textOnly);
  int code = 0;
  {
    AppStartup startup({});
    // Lives to the end of the process: the reader thread may still hand it a
    // line while the process ends (no event loop runs any more by then).
    auto* driver = new Driver(startup);
    std::thread([driver] {
      std::string line;
      while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line).trimmed();
        QMetaObject::invokeMethod(driver, [driver, command] { driver->add(command); }, Qt::QueuedConnection);
      }
    }).detach();
    code = QApplication::exec();
  }
  MpvVideoPlayer::shutdown();
  gl_share::release();
  return code;
}
