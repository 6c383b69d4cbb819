// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QStringView>

#include <utility>

#include "textcmd/QuoteText.h"

// A symbol source that hands out views of symbols it keeps, one after the other, and counts its
// asks.
class Rotating final : public penmark::textcmd::SymbolSource {
  public:
    explicit Rotating(QStringList symbols) : symbols_(std::move(symbols)) {}
    QStringView Symbol() override { return symbols_[asks_++ % symbols_.size()]; }
    int Asks() const { return asks_; }

  private:
    QStringList symbols_;
    int asks_ = 0;
};
