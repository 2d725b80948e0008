# The chart details page: one chart's entries as song rows, and its loader.
tunora_add_page(
  SOURCES chart_details_cubit.cpp
  QML ChartDetailsPage.qml)
