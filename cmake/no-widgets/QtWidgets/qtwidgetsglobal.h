// Every Qt Widgets header starts by including this one. The core library's include
// path finds this file first, so any widget include in the core stops the build.
#error "The core library links no Qt Widgets: move this code to the widget library"
