# The equalizer page: this system has no equalizer to show.
tunora_add_page(
  QML EqualizerPage.qml)
