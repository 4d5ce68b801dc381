/*
 * Defines the abstract alert interface's virtual destructor out of line.
 */
#include "AlertPresenter.h"

AlertPresenter::~AlertPresenter() = default;
