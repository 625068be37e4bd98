/*
 * The empty defaults let a constant kind implement only getFloatValue().
 */
#include "Classes/DynamicValue.h"

DynamicValue::~DynamicValue() = default;

void DynamicValue::touch() {}

void DynamicValue::update(float) {}
