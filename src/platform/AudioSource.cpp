/*
 * Defines the interface's virtual destructor, which does not itself call stop().
 */
#include "AudioSource.h"

AudioSource::~AudioSource() = default;
