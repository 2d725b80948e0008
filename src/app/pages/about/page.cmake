# The About page: the program's picture, name, version and source link.
tunora_add_page(
  QML AboutPage.qml)
