#pragma once

// What a settings page needs of the catalogue to switch the Google Fonts
// catalogue on or off, without the whole list model. The catalogue model
// implements it; the caller does not own it.
class GoogleFontsSwitch {
public:
    virtual void setGoogleFontsEnabled(bool enabled) = 0;

protected:
    ~GoogleFontsSwitch() = default;
};
