#pragma once
// A control of the toolkit.
