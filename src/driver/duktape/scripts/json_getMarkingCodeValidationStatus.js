// The state of the running check; its errors travel inside driverError.
var marks = require('kvit10_marks');

function execute(task) { return marks.executeGetMarkingCodeValidationStatus(); }
