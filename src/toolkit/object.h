#pragma once

// Root of the class tree; also the type of an event's sender.
class TObject {};
