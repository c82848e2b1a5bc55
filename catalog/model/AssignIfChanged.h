#pragma once

// Sets a state class's member and says whether it changed, so the model
// emits a property's signal only when its value really moved.
template <typename T>
bool assignIfChanged(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}
