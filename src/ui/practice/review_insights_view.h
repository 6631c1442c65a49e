#pragma once

// The statistics and the review history of the Today tab: the page hands
// them in (ReviewInsightsViewArgs) and the Today view shows the sections
// that buildEmbeddedSections() gives under its "Insights" heading.

#include "ui/practice/practice_view_args.h"

#include <QList>
#include <QWidget>

#include <map>

class QVBoxLayout;

// The surface, hairline and corners of the practice tabs' cards.
void paintPracticeCard(QWidget* widget);

// A card with a bold title, an optional trailing view and the content 14 below.
class SectionCard final : public QWidget {
  Q_OBJECT

 public:
  SectionCard(const QString& title, QWidget* content, QWidget* trailing = nullptr, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The five boxes' shares of a box distribution in one bar.
class DistributionBar final : public QWidget {
  Q_OBJECT

 public:
  explicit DistributionBar(std::map<int, int> distribution, QWidget* parent = nullptr);
  void setDistribution(std::map<int, int> distribution);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::map<int, int> m_distribution;
};

class ReviewInsightsView final {
 public:
  explicit ReviewInsightsView(ReviewInsightsViewArgs args) : m_args(std::move(args)) {}

  // New widgets, owned by whoever places them.
  QList<QWidget*> buildEmbeddedSections() const;

 private:
  QList<QWidget*> _buildSections(const ReviewStats& stats) const;

  ReviewInsightsViewArgs m_args;
};
