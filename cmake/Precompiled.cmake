# Precompiled headers: nearly every file of a layer parses the same Qt headers again,
# which is most of its compile time under the sanitizers. Each layer's set holds only
# headers that layer may reach, so the core still cannot see a widget.
option(TAVERMOSS_PCH "Precompile the Qt headers every file of a layer includes" ON)

set(TAVERMOSS_PCH_CORE
    <algorithm> <functional> <memory> <optional> <vector>
    <QByteArray> <QDate> <QDateTime> <QHash> <QList> <QObject> <QString> <QStringList>
    <QVariant> <firebird/Interface.h>)
set(TAVERMOSS_PCH_UI
    ${TAVERMOSS_PCH_CORE}
    <QAction> <QApplication> <QComboBox> <QDialog> <QGroupBox> <QHBoxLayout> <QHeaderView>
    <QLabel> <QLineEdit> <QMenu> <QPainter> <QPushButton> <QTableView> <QToolBar>
    <QToolButton> <QVBoxLayout> <QWidget>)

# GCC writes a preprocessed file's precompiled header as a pragma only with
# -fpch-preprocess, which ccache needs when it cannot take its direct mode.
if(TAVERMOSS_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
endif()
# Without its time stamp a rebuilt header is the same file to ccache.
if(TAVERMOSS_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-Xclang -fno-pch-timestamp)
endif()

# tav_precompile(target headers...)
function(tav_precompile target)
    if(TAVERMOSS_PCH)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()

# tav_precompile_reuse(target from): the tests share one precompiled header per layer
# instead of making one each.
function(tav_precompile_reuse target from)
    if(TAVERMOSS_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()
