#pragma once

// A CSV text that the bonds' reports write, as the cells of its lines: a
// quoted cell unquoted, its doubled quotes single.

#include <QList>
#include <QStringList>
#include <string>

namespace marrowick {

QList<QStringList> CsvCells(const std::string& text);

}  // namespace marrowick
